/*
 * Joins a line edit, a clear button and a menu button into one search box and turns edits into
 * commits. A change of the edit's text reaches searchTextChangedInternal, which either restarts a
 * timer (typing) or commits at once (setText, the clear button, a chosen history entry). A commit
 * records the text in the history, rebuilds the menu and then emits searchTextChanged. One menu
 * holds both the history entries and the owner's actions; a marker in an action's data tells them
 * apart. The history stands above the owner's actions, and rebuildMenu relies on a separator
 * directly after it.
 */
#include "widgets/search/GBQSearchField.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include "widgets/search/GBQMenuTextSupport.h"
#include "widgets/search/GBQSearchMagnifier.h"

namespace {

// The data of every history action: no action of an owner carries it.
const QString kHistoryMarker = QStringLiteral("GBQSearchField::HistoryEntry");

const int kButtonSize = 23;
const int kEditHeight = 20;
const int kCommitDelayMs = 500;

// Restores the delayed-commit flag when a programmatic change is done.
class DelayedCommitSuspender {
public:
    // Keeps the flag's former value instead of assuming true, so a suspender inside another one
    // leaves the outer one's setting in place. The flag is held by reference and must outlive this
    // object.
    explicit DelayedCommitSuspender(bool& ioFlag) : fFlag(ioFlag), fSaved(ioFlag) { fFlag = false; }
    ~DelayedCommitSuspender() { fFlag = fSaved; }
    DelayedCommitSuspender(const DelayedCommitSuspender&) = delete;
    DelayedCommitSuspender& operator=(const DelayedCommitSuspender&) = delete;

private:
    bool& fFlag;
    bool fSaved;
};

}  // namespace

// ---------------------------------------------------------------------------
// Buttons

GBQSearchField::ClearButton::ClearButton(QWidget* inParent) : QAbstractButton(inParent)
{
    setCursor(Qt::ArrowCursor);
    setToolTip(QAbstractButton::tr("Clear"));
    setVisible(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kButtonSize, kButtonSize);
}

void GBQSearchField::ClearButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor color = (isDown() || !isEnabled()) ? palette().color(QPalette::Dark)
                                                    : palette().color(QPalette::Mid);
    const int w = width();
    const QPointF centre(w / 2, w / 2 - 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, 6, 6);
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Base), 1.5, Qt::SolidLine,
                        Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(centre + QPointF(-2, -2), centre + QPointF(2, 2));
    painter.drawLine(centre + QPointF(-2, 2), centre + QPointF(2, -2));
}

GBQSearchField::MenuButton::MenuButton(QWidget* inParent) : QAbstractButton(inParent)
{
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kButtonSize, kButtonSize);
}

void GBQSearchField::MenuButton::mousePressEvent(QMouseEvent* inEvent)
{
    if (fMenu != nullptr && !fMenu->actions().isEmpty() && inEvent->button() == Qt::LeftButton) {
        // The menu opens under the whole field, not just the button, moved right by half the
        // button's height: 11 pixels for 23.
        QWidget* field = parentWidget();
        const QPoint below = field != nullptr ? field->mapToGlobal(QPoint(0, field->height()))
                                              : mapToGlobal(QPoint(0, height()));
        fMenu->exec(below + QPoint(height() / 2, 0));
        inEvent->accept();
    }
    QAbstractButton::mousePressEvent(inEvent);
}

void GBQSearchField::MenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color = isEnabled() ? QColor(Qt::darkGray) : QColor(Qt::lightGray);
    GBQSearchMagnifier::Paint(painter, width(), height(), color,
                              fMenu != nullptr && !fMenu->actions().isEmpty());
}

// ---------------------------------------------------------------------------
// Field

GBQSearchField::GBQSearchField(QWidget* inParent) : QWidget(inParent)
{
    // A child of the field (a member still), so that a pending commit can be found.
    fCommitTimer.setParent(this);
    fCommitTimer.setInterval(kCommitDelayMs);
    // Starting the timer while it runs begins the wait anew, so a burst of typing ends in one
    // commit.
    fCommitTimer.setSingleShot(true);
    connect(&fCommitTimer, &QTimer::timeout, this, &GBQSearchField::searchTextCommit);

    fEdit = new QLineEdit(this);
    fEdit->setPlaceholderText(tr("Search"));
    fEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    fEdit->setFixedHeight(kEditHeight);
    setFixedHeight(kButtonSize);
    connect(fEdit, &QLineEdit::textChanged, this, &GBQSearchField::searchTextChangedInternal);

    fClearButton = new ClearButton(this);
    connect(fClearButton, &QAbstractButton::clicked, this, &GBQSearchField::clearSearchText);
    fClearButton->setVisible(!fEdit->text().isEmpty());

    fMenuButton = new MenuButton(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fEdit, 1);
    // The buttons overlap the ends of the edit, so it must lie below them to leave them visible
    // and clickable.
    fEdit->lower();

    placeButtons();
    updateStyleSheet();
}

GBQSearchField::GBQSearchField(QWidget* inParent, int inWidth) : GBQSearchField(inParent)
{
    setFixedWidth(inWidth);
}

QString GBQSearchField::text() const
{
    return fEdit->text();
}

void GBQSearchField::setText(const QString& inText)
{
    // The edit emits textChanged inside setText, so with the flag off the commit and its signal
    // are done before this returns. Setting the text already shown commits nothing.
    DelayedCommitSuspender suspender(fDelayedCommit);
    fEdit->setText(inText);
}

QString GBQSearchField::placeholderText() const
{
    return fEdit->placeholderText();
}

void GBQSearchField::setPlaceholderText(const QString& inText)
{
    fEdit->setPlaceholderText(inText);
}

void GBQSearchField::setHistory(const QStringList& inHistory)
{
    fHistory = inHistory;
    // The list is newest first, so the oldest entries go. The empty check ends the loop even for a
    // negative maximum.
    while (fHistory.size() > fMaxHistory && !fHistory.isEmpty())
        fHistory.removeLast();
    rebuildMenu();
}

QAction* GBQSearchField::addMenuAction(const QString& inText)
{
    if (fMenu == nullptr)
        createMenu();
    const QList<QAction*> actions = fMenu->actions();
    // An action added directly after the history gets a separator before it, the one rebuildMenu
    // later expects there.
    if (!actions.isEmpty() && isHistoryAction(actions.last()))
        fMenu->addSeparator();
    QAction* action = fMenu->addAction(inText);
    updateStyleSheet();
    return action;
}

QAction* GBQSearchField::addMenuSeparator()
{
    return fMenu != nullptr ? fMenu->addSeparator() : nullptr;
}

void GBQSearchField::removeCustomMenuActions()
{
    if (fMenu == nullptr)
        return;
    // Separators carry no marker, so they go too, and pointers obtained from addMenuAction become
    // invalid. The list is a copy, so removing actions does not disturb the loop.
    const QList<QAction*> actions = fMenu->actions();
    for (QAction* action : actions) {
        if (!isHistoryAction(action)) {
            fMenu->removeAction(action);
            delete action;
        }
    }
    updateStyleSheet();
}

bool GBQSearchField::isHistoryAction(const QAction* inAction)
{
    return inAction != nullptr && inAction->data() == QVariant(kHistoryMarker);
}

int GBQSearchField::commonPrefixLength(const QString& inA, const QString& inB)
{
    // Case counts: "search" and "seat" share "sea", which gives 3; an empty text gives 0.
    const int length = std::min(inA.size(), inB.size());
    int count = 0;
    while (count < length && inA.at(count) == inB.at(count))
        ++count;
    return count;
}

QSize GBQSearchField::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // A negative width or height means no override, and the inherited hint stands.
    if (fSizeHintOverride.width() >= 0)
        hint.setWidth(fSizeHintOverride.width());
    if (fSizeHintOverride.height() >= 0)
        hint.setHeight(fSizeHintOverride.height());
    return hint;
}

void GBQSearchField::resizeEvent(QResizeEvent* inEvent)
{
    QWidget::resizeEvent(inEvent);
    // Qt lets the layout handle a resize before this handler runs, so the edit already has its new
    // geometry here.
    placeButtons();
}

void GBQSearchField::searchTextChangedInternal()
{
    fClearButton->setVisible(!fEdit->text().isEmpty());
    if (fDelayedCommit)
        fCommitTimer.start();
    else
        searchTextCommit();
}

void GBQSearchField::searchTextCommit()
{
    // Recorded first, so that a receiver of the signal finds the history up to date.
    recordCommit();
    emit searchTextChanged();
}

void GBQSearchField::clearSearchText()
{
    setText(QString());
}

void GBQSearchField::historyActionTriggered()
{
    if (auto* action = qobject_cast<QAction*>(sender()))
        setText(GBQMenuTextSupport::FromMenuText(action->text()));
}

void GBQSearchField::recordCommit()
{
    if (!fHistoryEnabled)
        return;
    const QString text = fEdit->text();
    if (!text.isEmpty()) {
        if (fHistory.isEmpty()) {
            fHistory.append(text);
        } else {
            // A text committed again moves to the front instead of appearing twice: with b, a in
            // the history, committing a gives a, b.
            fHistory.removeAll(text);
            fHistory.prepend(text);
        }
    }
    while (fHistory.size() > fMaxHistory && !fHistory.isEmpty())
        fHistory.removeLast();
    rebuildMenu();
}

void GBQSearchField::createMenu()
{
    fMenu = new QMenu(this);
    fMenuButton->setMenu(fMenu);
}

void GBQSearchField::rebuildMenu()
{
    if (!fHistory.isEmpty() && fMenu == nullptr)
        createMenu();
    if (fMenu == nullptr)
        return;

    bool hadHistory = false;
    const QList<QAction*> actions = fMenu->actions();
    for (int i = actions.size() - 1; i >= 0; --i) {
        if (isHistoryAction(actions.at(i))) {
            hadHistory = true;
            fMenu->removeAction(actions.at(i));
            delete actions.at(i);
        }
    }
    // With the old entries gone, the first action left is the separator that followed them or, if
    // there was no history, the owner's first action.
    const QList<QAction*> remaining = fMenu->actions();
    QAction* anchor = remaining.isEmpty() ? nullptr : remaining.first();

    if (!fHistory.isEmpty()) {
        // A separator is added only when a history appears where there was none, and it then
        // becomes the anchor. With x, y in the menu, the history b, a gives b, a, separator, x, y.
        if (anchor != nullptr && !hadHistory)
            anchor = fMenu->insertSeparator(anchor);
        // A null anchor makes insertAction append, so the entries keep the list's order either
        // way.
        for (const QString& entry : fHistory) {
            auto* action = new QAction(GBQMenuTextSupport::ToMenuText(entry), fMenu);
            action->setData(kHistoryMarker);
            connect(action, &QAction::triggered, this, &GBQSearchField::historyActionTriggered);
            fMenu->insertAction(anchor, action);
        }
    } else if (hadHistory && anchor != nullptr) {
        // The history has gone, and its separator would otherwise be left at the top of the menu.
        fMenu->removeAction(anchor);
        delete anchor;
    }
    GBQMenuTextSupport::WidenForMenuTexts(fMenu);
    updateStyleSheet();
}

void GBQSearchField::placeButtons()
{
    const QRect e = fEdit->geometry();
    // For a 23-pixel button and a 20-pixel edit, (20 - 23) / 2 is cut to -1, and the 1 added
    // brings the button level with the edit's top.
    fMenuButton->move(e.left(), (e.height() - fMenuButton->height()) / 2 + e.top() + 1);
    // QRect's right() is left + width - 1, hence the 1 added to align the right edges.
    fClearButton->move(e.right() - fClearButton->width() + 1,
                       (e.height() - fClearButton->height()) / 2 + e.top() + 1);
}

bool GBQSearchField::menuHasActions() const
{
    return fMenu != nullptr && !fMenu->actions().isEmpty();
}

void GBQSearchField::updateStyleSheet()
{
    // The left padding keeps the text clear of the menu button: 23 pixels when the menu has
    // actions and the button draws its triangle, 18 otherwise.
    fEdit->setStyleSheet(
        QStringLiteral("QLineEdit { padding-left: %1px; padding-right: 18px; border-radius: 10px; "
                       "border: 1px solid gray } QLineEdit::disabled { border: 1px solid "
                       "lightgray; color: lightgray }")
            .arg(menuHasActions() ? 23 : 18));
}
