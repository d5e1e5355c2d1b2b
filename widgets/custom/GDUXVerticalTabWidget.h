// GDUXVerticalTabWidget: a tab widget whose tabs form a vertical list on the
// left of the pages; tab i of the list shows page i of the stack.
#pragma once

#include <QIcon>
#include <QVariant>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QStackedWidget;

class GDUXVerticalTabWidget : public QWidget {
    Q_OBJECT
public:
    explicit GDUXVerticalTabWidget(QWidget* inParent = nullptr);
    ~GDUXVerticalTabWidget() override;

    // Both return the number of tabs; the first tab added becomes current.
    int AddTab(QWidget* inPage, const QString& inLabel);
    int AddTab(QWidget* inPage, const QIcon& inIcon, const QString& inLabel);
    // The pages are taken out, not deleted.
    void RemoveAllTabs();
    int GetTabCount() const;
    int GetCurrentIndex() const;
    QWidget* GetCurrentWidget() const;

    QVariant GetTabData(int inIndex, int inRole) const;
    void SetTabData(int inIndex, int inRole, const QVariant& inValue);
    bool IsTabEnabled(int inIndex) const;
    void SetTabEnabled(int inIndex, bool inEnabled);
    QString GetTabToolTip(int inIndex) const;
    void SetTabToolTip(int inIndex, const QString& inText);
    void SetTabBarMinimumWidth(int inWidth);

    QListWidget* GetTabList() const { return fList; }

signals:
    void CurrentChanged(int inIdx);
    void TabBarClicked(int inIdx);

public slots:
    void SetCurrentIndex(int inIndex);

private:
    // The item of a tab, null for an index outside the pages.
    QListWidgetItem* TabItem(int inIndex) const;

    QListWidget* fList;
    QStackedWidget* fStack;
};
