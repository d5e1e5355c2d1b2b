// GQUISupport: free functions of the user-interface library: file and folder
// choosers over the framework's file types and paths, path texts, pictures
// of the artwork folder, placement on the cursor's screen and alert boxes.
//
// Every chooser and box tells the host that a modal window is up
// (GQUILayer::NotifyModalOpened and NotifyModalClosed, the closed call also
// when an exception leaves the dialog) and takes GQUILayer::GetDefaultParent
// as parent.
#pragma once

#include <QFileDialog>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "core/GTriState.h"
#include "core/GTable.h"
#include "platform/GPathName.h"

class GFileType;
class GScreenColor;
class QAbstractButton;
class QColor;
class QComboBox;
class QHeaderView;
class QLabel;
class QLayout;
class QListWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QLineEdit;
class QObject;
class QScreen;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace GQUISupport {

// ---- File and folder choosers ----
// "Description (*.ext1 *.ext2);;...;;All Files(*.*)": types grouped by description.
void MakeFileDialogFilter(const GTable<const GFileType*>& inTypes, QString& outFilter);
// True when a file was chosen; a cancel leaves the out path as it was.
bool ChooseOpenFile(GPathName& ioPath, const GString& inTitle, const GTable<const GFileType*>& inTypes,
                    const GPathName& inStartFolder);
bool ChooseOpenFileOfType(GPathName& ioPath, const GString& inTitle, const GFileType* inType,
                          const GPathName& inStartFolder);
// Appends the chosen files; true when at least one was chosen.
bool ChooseOpenFiles(GTable<GPathName>& ioPaths, const GString& inTitle, const GTable<const GFileType*>& inTypes,
                     const GPathName& inStartFolder);
bool ChooseOpenFilesOfType(GTable<GPathName>& ioPaths, const GString& inTitle, const GFileType* inType,
                           const GPathName& inStartFolder);
bool ChooseFolder(GPathName& ioPath, const GString& inTitle, QFileDialog::Options inOptions,
                  const GPathName& inStartFolder);
// Clears the out path first.
bool ChooseExistingFolder(GPathName& outPath, const GString& inTitle, const GPathName& inStartFolder);
// The proposed name has every "/" replaced by "-"; the out path is cleared first.
bool ChooseSaveFile(GPathName& outPath, const GString& inTitle, const GString& inDefaultName,
                    const GFileType* inType);
bool ChooseSaveFile(GPathName& outPath, const GString& inTitle, const GString& inDefaultName,
                    const GPathName& inStartFolder, const GFileType* inType);

// ---- Path texts ----
void SetPathFromNativeString(const GString& inText, GPathName& outPath);
bool HasFileExtension(const GString& inPathText);
// The native form; "" for an empty path.
GString ToNativePathString(const GPathName& inPath);
QString ToNativePathQString(const GPathName& inPath);

// ---- Pictures and placement ----
// A relative name is taken from the artwork folder (special folder 54).
QString ResolveArtworkPath(const QString& inFile);
QIcon LoadIcon(const QString& inFile);
// Moves the widget's frame to the centre of the screen under the mouse pointer.
void CenterOnCursorScreen(QWidget* inWidget);
// The screen that holds the mouse pointer; the primary screen when the
// pointer is on none.
QScreen* GetCursorScreen();
// What a window's frame may add to its width or height, for a window that is
// sized before its frame is known.
constexpr int cFrameReserve = 16;
// The width a text may take in a window on the screen that holds the mouse
// pointer, beside inBeside pixels of other content in the window's layout:
// the screen's available width less the layout's margins, that content and
// the window's frame. At least inMinimum.
int GetTextRoomOnCursorScreen(const QLayout* inLayout, int inBeside, int inMinimum);
// Lays out now what waits for the event loop to be laid out, from the
// widget up to its window: the layout requests posted to each. A layout
// reaches up to a widget without one (a scroll area's viewport): what lies
// above it, such as a scroll area's body and the window around it, takes a
// change below at once only so.
void LayOutNow(QWidget* inWidget);
// The screen that holds the larger part of the window's frame; the window's
// own screen when the frame lies on none.
QScreen* GetWindowScreen(const QWidget* inWindow);
// Moves a window so that its frame lies wholly on the available area of the
// screen that holds most of it (a window that grows moves up and left as far
// as needed). A window larger than that area is first made smaller where its
// minimum size allows; one that still is keeps its top left corner, and so
// its title bar, on the screen.
void KeepOnScreen(QWidget* inWindow);

// ---- Colours ----
void ToQColor(const GScreenColor& inColor, QColor& outColor);
QColor ToQColor(const GScreenColor& inColor);
GScreenColor ToScreenColor(const QColor& inColor);
// Qt's own colour dialog as a modal window of the host; the initial colour
// when the user cancels.
GScreenColor PickColor(const GString& inTitle, const GScreenColor& inInitial);

// ---- More pictures, buttons and widths ----
// Scaled to exactly the size when both are above 0, else at its own size.
QPixmap LoadPixmap(const QString& inFile, int inWidth, int inHeight);
void SetLabelPixmap(QLabel* inLabel, const QString& inFile);
// A placeholder one pixel smaller than the size, a grey cross on it when
// the size is above 2 both ways.
void MakeMissingImagePixmap(const QSize& inSize, QPixmap& outPixmap);
QToolButton* CreateToolButton(const QString& inIconFile, QWidget* inParent);
void SetButtonIcon(QAbstractButton* inButton, const QString& inFile);
// Empty names are skipped; the button is as large as the first picture.
void SetButtonStateIcons(QAbstractButton* inButton, const QString& inNormalOn, const QString& inNormalOff,
                         const QString& inActiveOn, const QString& inActiveOff);
// The widest item text + 50 (a list), or max(widest + 40, width()) (a combo box).
int GetFittingWidth(QListWidget* inList);
int GetFittingWidth(QComboBox* inComboBox);

// ---- Trees ----
// The indexes from the top level down to the item.
void GetTreeItemPath(QTreeWidget* inTree, QTreeWidgetItem* inItem, GTable<int32_t>& outPath);
// Null for an empty path or an index out of range.
QTreeWidgetItem* GetTreeItemFromPath(const GTable<int32_t>& inPath, QTreeWidget* inTree);

// ---- Texts with widgets ----
// Appends labels for the text pieces and the widgets that the placeholders
// %1 to %9 name, in text order; one blank on each side of a placeholder is
// dropped. A '%' that is no placeholder stays in its label.
void SplitTextAroundWidgets(const QString& inText, const GTable<QWidget*>& inWidgets, GTable<QWidget*>& outWidgets);

// ---- Persistence in the geometry file ----
QString GetGeometrySettingsFile();
// "Geometry/" + class + "_" + object name.
void SaveWidgetGeometry(QWidget* inWidget);
void RestoreWidgetGeometry(QWidget* inWidget);
// "State/" + class + "_" + the parent's object name (the header's own without a parent).
void SaveHeaderState(QHeaderView* inHeader);
void RestoreHeaderState(QHeaderView* inHeader);
// "ExpandState/" + class + "_" + object name: one bool per item in tree order.
void SaveTreeExpandState(QTreeWidget* inTree);
void RestoreTreeExpandState(QTreeWidget* inTree);

// ---- Alerts ----
// Results: 1 Yes, 2 No, 3 Yes to all, 4 Cancel, 0 anything else. Yes is
// always shown; the other buttons when their text is not empty.
// Icon kinds: 1 critical, 2 warning, 3 information, 4 the pixmap, other none.
int ShowAlertWithIcon(const GString& inTitle, const GString& inText, int inIconKind, const GString& inYesText,
                      const GString& inNoText, const GString& inYesToAllText, const GString& inCancelText,
                      const QPixmap& inPixmap);
int ShowAlertNoIcon(const GString& inTitle, const GString& inText, int inIconKind, const GString& inYesText,
                    const GString& inNoText, const GString& inYesToAllText, const GString& inCancelText);
// The picture of the icon file (resolved against the artwork folder) as icon.
int ShowAlert(const GString& inTitle, const GString& inText, const GString& inIconFile, const GString& inYesText,
              const GString& inNoText, const GString& inYesToAllText, const GString& inCancelText);

// ---- Text setting ----
// Sets the text only when it differs from the one shown (so no change signal
// comes for an equal text).
void SetTextIfDifferent(QLineEdit* inEdit, const GString& inText);
void SetTextIfDifferent(QTextEdit* inEdit, const GString& inText);
void SetTextIfDifferent(QTextDocument* inDocument, const GString& inText);
void SetTextIfDifferent(QLineEdit* inEdit, const QString& inText);
void SetTextIfDifferent(QTextEdit* inEdit, const QString& inText);
void SetTextIfDifferent(QTextDocument* inDocument, const QString& inText);
// Takes the focus from a text entry that is the container or inside it.
void ClearFocusWithin(QWidget* inContainer);
// A line edit or a spin box.
bool IsTextEntry(QObject* inObject);

// ---- Passwords ----
// The password dialog; the entered text (ASCII bytes) and true after OK,
// empty and false after Cancel.
bool AskPassword(const GString& inTitle, const GString& inText, GBuffer& outPassword);
bool AskPassword(const GString& inTitle, const GString& inText, GString& outPassword);
// The new-password dialog, asked again after a mismatch (reported through
// the installed user-message service) until both entries agree or Cancel.
bool AskNewPassword(const GString& inTitle, const GString& inText, GString& outPassword);
void SetUniformPopupItemSizes(QComboBox* inComboBox);

// ---- Preference alert ----
// ioAnswer: 0 remembered no, 1 ask, 2 remembered yes. Only 1 shows the alert;
// its result: 1 for OK (or a remembered yes), else 0.
int ShowPreferenceAlert(const GString& inTitle, const GString& inText, const GString& inOKText,
                        const GString& inCancelText, const GString& inCheckBoxText, bool inWithCancel,
                        bool inRememberOnOK, bool inRememberOnCancel, GTriState& ioAnswer);

}  // namespace GQUISupport
