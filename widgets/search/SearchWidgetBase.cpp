/*
 * Runs a search entry whose left button opens a menu of settings and past searches. Typing reaches
 * beginSearch, which restarts two timers: the short one emits search, the long one calls
 * historyAdd. Setting a text through setText or choosing one from the history raises fHistoryJump
 * before the edit changes, and beginSearch then emits search at once and starts neither timer. The
 * history texts are not stored separately: fHistoryActions holds the menu's actions, with new ones
 * put in front, and the texts are read back from them.
 */
#include "widgets/search/SearchWidgetBase.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "widgets/search/GBQMenuTextSupport.h"
#include "widgets/search/SearchButton.h"
#include "widgets/search/SearchWidgetMenu.h"

namespace {

const int kHeight = 21;
const int kSearchDelayMs = 200;
// Longer than the search delay, so texts searched in a short pause of typing do not fill the
// history.
const int kHistoryDelayMs = 2500;

// The action that follows inAction in inMenu, or null.
QAction* ActionAfter(const QMenu* inMenu, const QAction* inAction)
{
    const QList<QAction*> actions = inMenu->actions();
    const int index = actions.indexOf(const_cast<QAction*>(inAction));
    return (index >= 0 && index + 1 < actions.size()) ? actions.at(index + 1) : nullptr;
}

}  // namespace

SearchWidgetBase::SearchWidgetBase(QWidget* inParent, int inWidth) : ExLineEdit(inParent)
{
    setFixedSize(inWidth, kHeight);

    fSearchButton = new SearchButton(this);
    fSearchButton->setObjectName(QStringLiteral("SearchButton"));
    fSearchButton->setCursor(Qt::ArrowCursor);
    fSearchButton->setFocusPolicy(Qt::NoFocus);
    fSearchButton->setFixedSize(23, 23);
    setLeftWidget(fSearchButton);

    fSettingsMenu = new SearchWidgetMenu(this);
    fSearchButton->setMenu(fSettingsMenu);
    updateGeometries();

    // The timers are the widget's children (still owned by their pointers),
    // so that the widget's pending search and history entry can be found.
    fSearchTimer.Reset(new QTimer(this));
    fSearchTimer->setSingleShot(true);
    fHistoryTimer.Reset(new QTimer(this));

    connect(lineEdit(), &QLineEdit::textChanged, this, &SearchWidgetBase::beginSearch);
    connect(fSearchTimer.Get(), &QTimer::timeout, this, &SearchWidgetBase::search);
    connect(fSettingsMenu, &QMenu::triggered, this, &SearchWidgetBase::search);
    connect(fHistoryTimer.Get(), &QTimer::timeout, this, &SearchWidgetBase::historyAdd);
}

SearchWidgetBase::~SearchWidgetBase()
{
    // Deleting a child takes it off its parent's list, so the base destructor does not delete it
    // again.
    delete fSearchButton;
    delete fSettingsMenu;
}

QString SearchWidgetBase::inactiveText() const
{
    return ExLineEdit::inactiveText();
}

void SearchWidgetBase::setInactiveText(const QString& inText)
{
    ExLineEdit::setInactiveText(inText);
}

// Does nothing here; historyAdd calls it with all history texts after adding an entry.
void SearchWidgetBase::historyChanged(const QStringList&)
{
}

void SearchWidgetBase::setWidth(int inWidth)
{
    setFixedSize(inWidth, kHeight);
    updateGeometries();
}

QMenu* SearchWidgetBase::menu()
{
    // After setMenu(nullptr) the button has no menu, yet historyAdd and setHistoryList need one,
    // so it is made on demand as a child of the button.
    if (fSearchButton->menu() == nullptr) {
        fSearchButton->setMenu(new QMenu(fSearchButton));
        if (isVisible())
            updateGeometries();
    }
    return fSearchButton->menu();
}

void SearchWidgetBase::setMenu(QMenu* inMenu)
{
    QMenu* current = fSearchButton->menu();
    if (inMenu != current) {
        // The settings menu is kept when replaced, since findSettingAction still reads it and the
        // destructor deletes it. Another menu is deleted once a different one takes its place, so
        // the caller must not use it afterwards.
        if (current != nullptr && current != fSettingsMenu)
            current->deleteLater();
        fSearchButton->setMenu(inMenu);
    }
    updateGeometries();
}

QAction* SearchWidgetBase::findSettingAction(int inType) const
{
    for (QAction* action : fSettingsMenu->actions()) {
        const QVariant data = action->data();
        // The type check matters for 0: an action without data also gives 0 from toInt() and would
        // pass for that setting.
        if (data.userType() == QMetaType::Int && data.toInt() == inType)
            return action;
    }
    return nullptr;
}

bool SearchWidgetBase::getSearchSettings(int type)
{
    const QAction* action = findSettingAction(type);
    return action != nullptr && action->isChecked();
}

QStringList SearchWidgetBase::getSearchStringList()
{
    QString s = lineEdit()->text();
    const QChar doubleQuote('"');
    const QChar singleQuote('\'');
    QStringList result;

    // Phrases come first in the result, then single words: "red car" fast, blue gives red car,
    // fast and blue. A text with both kinds of quotes yields no phrases; the marks then only
    // separate words.
    if (!(s.contains(doubleQuote) && s.contains(singleQuote))) {
        QStringList phrases;
        for (const QChar quote : {doubleQuote, singleQuote}) {
            const QStringList parts = s.split(quote, Qt::KeepEmptyParts);
            // Two parts or fewer mean no pair of quotes, so the apostrophe in don't starts no
            // phrase. With more parts, those at odd positions follow an opening quote.
            if (parts.size() <= 2)
                continue;
            for (int i = 1; i < parts.size(); i += 2) {
                if (!parts.at(i).isEmpty())
                    phrases.append(parts.at(i));
            }
        }
        result += phrases;
        for (const QString& phrase : phrases)
            s.replace(phrase, QStringLiteral(" "));
    }
    // Phrases have been collected by now and keep their commas; in the rest these marks part words
    // as spaces do.
    for (const QChar separator : {doubleQuote, singleQuote, QChar(','), QChar(';')})
        s.replace(separator, QChar(' '));
    result += s.split(QChar(' '), Qt::SkipEmptyParts);
    return result;
}

void SearchWidgetBase::beginSearch()
{
    if (fHistoryJump) {
        emit search();
        fHistoryJump = false;
        return;
    }
    fSearchTimer->start(kSearchDelayMs);
    fHistoryTimer->start(kHistoryDelayMs);
}

void SearchWidgetBase::clear()
{
    lineEdit()->clear();
}

QString SearchWidgetBase::text() const
{
    return lineEdit()->text();
}

void SearchWidgetBase::setText(const QString& inText)
{
    fHistoryJump = true;
    lineEdit()->setText(inText);
}

QStringList SearchWidgetBase::historyTexts() const
{
    QStringList texts;
    for (const QAction* action : fHistoryActions)
        texts.append(GBQMenuTextSupport::FromMenuText(action->text()));
    return texts;
}

void SearchWidgetBase::removeOldestHistoryEntry()
{
    // Needs at least one entry; both callers check for that.
    QAction* oldest = fHistoryActions.takeLast();
    if (QMenu* buttonMenu = fSearchButton->menu()) {
        buttonMenu->removeAction(oldest);
        GBQMenuTextSupport::WidenForMenuTexts(buttonMenu);
    }
}

void SearchWidgetBase::historyAdd()
{
    if (fHistorySize == 0)
        return;
    const QString text = lineEdit()->text();
    if (text.isEmpty())
        return;
    // A text that differs only in case counts as known, and the entry keeps its place in the
    // order.
    for (const QAction* action : fHistoryActions) {
        if (GBQMenuTextSupport::FromMenuText(action->text()).compare(text, Qt::CaseInsensitive) == 0)
            return;
    }
    QMenu* buttonMenu = menu();

    // When a full history of one entry gives way, the new entry takes its place
    // before the separator that followed it, rather than adding another one.
    const bool hadHistory = !fHistoryActions.isEmpty();
    QAction* before = nullptr;
    // The following separator has to be looked up before the removal; afterwards the old entry is
    // no longer in the menu to be found.
    if (hadHistory && fHistoryActions.size() >= fHistorySize) {
        if (fHistoryActions.size() == 1)
            before = ActionAfter(buttonMenu, fHistoryActions.last());
        removeOldestHistoryEntry();
    }
    if (!fHistoryActions.isEmpty())
        before = fHistoryActions.first();

    auto* action = new QAction(GBQMenuTextSupport::ToMenuText(text), this);
    if (!hadHistory) {
        // The old first action is the fixed point for both inserts, which gives entry, separator,
        // old actions. An empty menu offers no such point, and no entry is made.
        const QList<QAction*> actions = buttonMenu->actions();
        if (actions.isEmpty()) {
            delete action;
            return;
        }
        buttonMenu->insertAction(actions.first(), action);
        buttonMenu->insertSeparator(actions.first());
    } else {
        buttonMenu->insertAction(before, action);
    }
    connect(action, &QAction::triggered, this, &SearchWidgetBase::historyAction);
    fHistoryActions.prepend(action);
    GBQMenuTextSupport::WidenForMenuTexts(buttonMenu);
    historyChanged(historyTexts());
}

void SearchWidgetBase::historyAction()
{
    if (auto* action = qobject_cast<QAction*>(sender())) {
        fHistoryJump = true;
        lineEdit()->setText(GBQMenuTextSupport::FromMenuText(action->text()));
    }
}

void SearchWidgetBase::setHistorySize(int inSize)
{
    // Entries go from the end of the list: with five of them, a size of 3 drops the last two. Size
    // 0 drops them all and makes historyAdd and setHistoryList return at once.
    while (inSize < fHistoryActions.size() && !fHistoryActions.isEmpty())
        removeOldestHistoryEntry();
    fHistorySize = inSize;
}

void SearchWidgetBase::setHistoryList(const QStringList& inHistory)
{
    if (fHistorySize == 0)
        return;
    QMenu* buttonMenu = menu();
    // With a positive size, at most that many entries are taken, from the front. historyChanged is
    // not called, so loading a list is not reported back.
    const QStringList entries = inHistory.mid(0, fHistorySize);
    for (const QString& entry : entries) {
        QAction* action = buttonMenu->addAction(GBQMenuTextSupport::ToMenuText(entry));
        connect(action, &QAction::triggered, this, &SearchWidgetBase::historyAction);
        fHistoryActions.append(action);
    }
    GBQMenuTextSupport::WidenForMenuTexts(buttonMenu);
}
