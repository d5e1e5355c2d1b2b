#pragma once
// A compact search box: a rounded line edit with a magnifier button on the left
// that opens a menu of recent searches (and of the owner's actions), a round
// clear button on the right, and a commit delay so that a search is committed
// only when typing pauses. Committed texts form a history, newest first.
#include <QAbstractButton>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QAction;
class QLineEdit;
class QMenu;

class GBQSearchField : public QWidget {
    Q_OBJECT

public:
    // The round button at the right end that clears the text.
    class ClearButton : public QAbstractButton {
    public:
        explicit ClearButton(QWidget* inParent);

    protected:
        void paintEvent(QPaintEvent* inEvent) override;
    };

    // The magnifier button at the left end that opens the field's menu.
    class MenuButton : public QAbstractButton {
    public:
        explicit MenuButton(QWidget* inParent);
        void setMenu(QMenu* inMenu) { fMenu = inMenu; }
        QMenu* menu() const { return fMenu; }

    protected:
        void mousePressEvent(QMouseEvent* inEvent) override;
        void paintEvent(QPaintEvent* inEvent) override;

    private:
        QMenu* fMenu = nullptr;  // borrowed from the field
    };

    explicit GBQSearchField(QWidget* inParent = nullptr);
    GBQSearchField(QWidget* inParent, int inWidth);

    QString text() const;
    void setText(const QString& inText);
    QString placeholderText() const;
    void setPlaceholderText(const QString& inText);

    QStringList history() const { return fHistory; }
    void setHistory(const QStringList& inHistory);
    void setMaxHistoryCount(int inCount) { fMaxHistory = inCount; }
    void setHistoryEnabled(bool inEnabled) { fHistoryEnabled = inEnabled; }
    void setSizeHintWidth(int inWidth) { fSizeHintOverride.setWidth(inWidth); }

    QAction* addMenuAction(const QString& inText);
    QAction* addMenuSeparator();
    void removeCustomMenuActions();

    // True when the action stands for a history entry of a search field.
    static bool isHistoryAction(const QAction* inAction);
    static int commonPrefixLength(const QString& inA, const QString& inB);

    QSize sizeHint() const override;

    // Test access to the children.
    QLineEdit* lineEdit() const { return fEdit; }
    QMenu* menu() const { return fMenu; }
    ClearButton* clearButton() const { return fClearButton; }
    MenuButton* menuButton() const { return fMenuButton; }

signals:
    void searchTextChanged();

protected:
    void resizeEvent(QResizeEvent* inEvent) override;

private slots:
    void searchTextChangedInternal();
    void searchTextCommit();
    void clearSearchText();
    void historyActionTriggered();

private:
    void recordCommit();
    void rebuildMenu();
    void createMenu();
    void placeButtons();
    void updateStyleSheet();
    bool menuHasActions() const;

    QLineEdit* fEdit = nullptr;
    QMenu* fMenu = nullptr;
    QStringList fHistory;
    int fMaxHistory = 10;
    bool fHistoryEnabled = true;
    ClearButton* fClearButton = nullptr;
    MenuButton* fMenuButton = nullptr;
    QTimer fCommitTimer;
    bool fDelayedCommit = true;
    QSize fSizeHintOverride{-1, -1};
};
