#pragma once
// A search box with a settings menu: typing emits search() when the typing
// pauses for 200 ms and records the text in a history of recent searches
// after 2.5 s; the magnifier opens a menu of setting actions (identified by an
// integer in their data) and of the recent searches.
#include <QList>
#include <QStringList>

#include "core/GAutoPtr.h"
#include "widgets/search/ExLineEdit.h"

class QAction;
class QMenu;
class QTimer;
class SearchButton;
class SearchWidgetMenu;

class SearchWidgetBase : public ExLineEdit {
    Q_OBJECT

public:
    explicit SearchWidgetBase(QWidget* inParent = nullptr, int inWidth = 200);
    ~SearchWidgetBase() override;

    QString inactiveText() const override;
    void setInactiveText(const QString& inText) override;
    // Told the history texts, newest first, whenever a text was added.
    virtual void historyChanged(const QStringList& inHistory);

    void setWidth(int inWidth);
    QMenu* menu();
    void setMenu(QMenu* inMenu);
    SearchWidgetMenu* settingsMenu() const { return fSettingsMenu; }
    SearchButton* searchButton() const { return fSearchButton; }
    QAction* findSettingAction(int inType) const;

    QString text() const;
    // Sets the text and searches at once.
    void setText(const QString& inText);

    void setHistorySize(int inSize);
    int historySize() const { return fHistorySize; }
    void setHistoryList(const QStringList& inHistory);
    QStringList historyTexts() const;

signals:
    void search();

public slots:
    QStringList getSearchStringList();
    bool getSearchSettings(int type);
    void beginSearch();
    void clear();

protected slots:
    void historyAdd();
    void historyAction();

private:
    void removeOldestHistoryEntry();

    SearchWidgetMenu* fSettingsMenu = nullptr;
    SearchButton* fSearchButton = nullptr;
    GAutoPtr<QTimer> fSearchTimer;
    GAutoPtr<QTimer> fHistoryTimer;
    bool fHistoryJump = false;
    QList<QAction*> fHistoryActions;  // newest first
    int fHistorySize = 0;
};
