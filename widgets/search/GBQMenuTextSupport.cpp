/*
 * Converts plain texts to menu texts and back by doubling and halving "&", and widens a menu by
 * the room its doubled marks need.
 */
#include "widgets/search/GBQMenuTextSupport.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>

namespace {
const QString cMnemonicMark = QStringLiteral("&");
const QString cDoubledMark = QStringLiteral("&&");
}  // namespace

QString GBQMenuTextSupport::ToMenuText(const QString& inPlain)
{
    QString text = inPlain;
    return text.replace(cMnemonicMark, cDoubledMark);
}

QString GBQMenuTextSupport::FromMenuText(const QString& inMenuText)
{
    QString text = inMenuText;
    return text.replace(cDoubledMark, cMnemonicMark);
}

void GBQMenuTextSupport::WidenForMenuTexts(QMenu* ioMenu)
{
    const QFontMetrics metrics(ioMenu->font());
    int extra = 0;
    // The largest difference decides; for "R&&D" it is the width of one "&".
    for (const QAction* action : ioMenu->actions()) {
        if (!action->isSeparator())
            extra = qMax(extra, metrics.horizontalAdvance(action->text()) -
                                    metrics.horizontalAdvance(FromMenuText(action->text())));
    }
    // A menu's size hint respects its minimum width, so the minimum left by an earlier call is
    // cleared first; otherwise repeated calls would keep widening the menu.
    ioMenu->setMinimumWidth(0);
    if (extra > 0)
        ioMenu->setMinimumWidth(ioMenu->sizeHint().width() + extra);
}
