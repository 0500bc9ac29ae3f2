/*
 * Builds dialogs from template tables and runs them. DoModal and Create look a template up and
 * pass it to buildWindow, which makes the controls as direct children of the client widget, tags
 * them with their ids and places them in pixels; OnInitDialog runs after that, so GetDlgItem finds
 * the controls there. An application-wide event filter offers key presses to the enclosing dialogs
 * before the target widget gets them. Calls about the frame, the styles and the placing of the
 * window are handed on to NonClientArea. EndDialog records the result and DestroyWindow deletes
 * the controls, after which the same object can be built again.
 */
#include "controls/Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "controls/ComboBox.h"
#include "controls/ListCtrl.h"
#include "controls/NonClientArea.h"
#include "controls/TreeCtrl.h"
#include "controls/WindowMessages.h"
#include "res/DialogTemplates.h"
#include "res/DialogUnits.h"

namespace corvelle {
namespace {

// The id lives in a dynamic property, so a widget of any class can carry one.
const char* const CONTROL_ID_PROPERTY = "corvelleControlId";

// The nearest dialog that holds the widget (the widget itself when it is one) inside the widget's own
// window. A window is where the walk ends: a dialog that another window owns (a file dialog, a message
// box, a progress window over a page) handles its own keys, whatever the dialog behind it does with them.
CDialog* owningDialog(QWidget* widget) {
    // A widget is tested before the step to its parent, so a dialog that is itself a window is
    // still found.
    for (; widget != nullptr; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (auto* dialog = qobject_cast<CDialog*>(widget)) {
            return dialog;
        }
    }
    return nullptr;
}

// Hands every key press to the dialogs that hold its target in its window before the target sees it. Qt
// passes a key press that a widget ignores on to its parent, which comes through here again; the walk from
// the parent is part of the first one and gives the same answer.
class DialogKeyFilter : public QObject {
public:
    using QObject::QObject;

    // Qt hands a key press to the QWindow before the focused widget; that delivery passes
    // untouched here, and the cast below relies on the same test.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        // Goes from the innermost dialog outwards: for a control on a page the page is asked
        // first, then the dialog that holds the page.
        for (CDialog* dialog = owningDialog(static_cast<QWidget*>(watched)); dialog != nullptr;
             dialog = dialog->isWindow() ? nullptr : owningDialog(dialog->parentWidget())) {
            if (dialog->PreTranslateMessage(key)) {
                return true;
            }
        }
        return false;
    }
};

// One filter serves all dialogs. The application object owns it, so the QPointer turns null when
// that object goes, and the next dialog installs a new filter.
void installDialogKeyFilter() {
    static QPointer<DialogKeyFilter> filter;
    if (filter == nullptr && qApp != nullptr) {
        filter = new DialogKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

// The Enter key of the keypad arrives with KeypadModifier set, hence the second combination. With
// Ctrl, Shift or Alt the key does not count.
bool isEnterKey(const QKeyEvent* event) {
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    return plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

bool hasStyle(const ControlTemplate& control, unsigned style) {
    return (control.styles & style) != 0;
}

QWidget* makeStatic(const ControlTemplate& control) {
    auto* label = new QLabel(QString::fromUtf8(control.text));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// A plain box frame is drawn in the WindowText colour, so making that colour black blackens the
// outline.
QWidget* makeBlackFrame() {
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    frame->setPalette(palette);
    return frame;
}

// The default mark set here is what keyPressEvent looks for when no push button of the dialog has
// the focus.
QWidget* makePushButton(const ControlTemplate& control) {
    auto* button = new QPushButton(QString::fromUtf8(control.text));
    button->setDefault(control.kind == ControlKind::DefaultPushButton);
    return button;
}

// Where a dialog placed inside parent goes: into the client area when parent is a dialog.
QWidget* placeInside(QWidget* parent) {
    // A page must be a direct child of the client area, because the destructor and DestroyWindow
    // look for pages only there. A null parent comes back as null.
    auto* dialog = qobject_cast<CDialog*>(parent);
    return dialog != nullptr ? dialog->clientArea() : parent;
}

}  // namespace

void SetDlgCtrlID(QWidget* control, int id) {
    control->setProperty(CONTROL_ID_PROPERTY, id);
}

// A property that was not set gives an invalid QVariant, whose toInt() is 0.
int GetDlgCtrlID(const QWidget* control) {
    return control->property(CONTROL_ID_PROPERTY).toInt();
}

// The frame helper is given the dialog and the client widget, and both outlive it: as a member it
// is destroyed before the base class deletes the client widget.
CDialog::CDialog(unsigned templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId), m_client(new QWidget(this)) {
    m_nonClient = std::make_unique<NonClientArea>(*this, *m_client);
    installDialogKeyFilter();
}

CDialog::~CDialog() {
    // Qt would delete the pages together with the client widget. They belong to whoever made them,
    // so they are detached first.
    for (CDialog* child : m_client->findChildren<CDialog*>(Qt::FindDirectChildrenOnly)) {
        child->setParent(nullptr);
    }
}

int CDialog::DoModal() {
    const DialogTemplate* dialog = findDialogTemplate(m_templateId);
    // A dialog that still has its window is refused as well; DestroyWindow must run before the
    // next build.
    if (dialog == nullptr || m_hasWindow || !buildWindow(*dialog, nullptr)) {
        return -1;
    }
    // Reset before OnInitDialog, because that may already call EndDialog. The loop is then skipped
    // and the code given there is returned.
    m_ended = false;
    m_result = -1;
    if (OnInitDialog()) {
        if (QWidget* first = firstTabStop()) {
            first->setFocus(Qt::TabFocusReason);
        }
    }
    if (!m_ended) {
        m_modal = true;
        const int code = exec();
        m_modal = false;
        // The loop can also end without EndDialog, for example through a direct call of
        // QDialog::done; then the code of exec() is the result.
        if (!m_ended) {
            m_result = code;
        }
    }
    DestroyWindow();
    return m_result;
}

bool CDialog::Create(unsigned templateId, QWidget* parent) {
    const DialogTemplate* dialog = findDialogTemplate(templateId);
    if (dialog == nullptr || m_hasWindow) {
        return false;
    }
    // The id from the constructor is replaced only once the template is found and no window is in
    // the way.
    m_templateId = templateId;
    if (!buildWindow(*dialog, parent)) {
        return false;
    }
    m_ended = false;
    // The answer is not used: giving the focus to the first tab stop is left to DoModal.
    OnInitDialog();
    return true;
}

bool CDialog::buildWindow(const DialogTemplate& dialog, QWidget* parent) {
    if (dialog.kind == DialogKind::Child) {
        // setParent hides the widget, so a page stays hidden until something shows it.
        setParent(placeInside(parent), Qt::Widget);
        m_nonClient->setStyle(WS_CHILD);
    } else {
        setParent(parent, Qt::Dialog);
        m_nonClient->setStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
        setWindowTitle(QString::fromUtf8(dialog.caption));
    }
    const QFont font = dialogFont(dialog);
    // Set before the controls are made, because they inherit it when they are parented and the
    // combo boxes are measured with it below.
    setFont(font);
    const DialogBaseUnits base = dialogBaseUnits(font);
    const QSize size = dialogUnitsToPixels(0, 0, dialog.cx, dialog.cy, base).size();
    m_client->setGeometry(QRect(QPoint(0, 0), size));
    // A popup is locked to the template's size, while a page can be resized later to fit the place
    // it gets.
    if (dialog.kind == DialogKind::Popup) {
        setFixedSize(size);
    } else {
        resize(size);
    }
    for (const ControlTemplate& control : dialog.controls) {
        QWidget* widget = createControl(control);
        // createControl returns a widget without a parent. Parenting it gives it an owner and the
        // dialog's font, and must come before the measuring below.
        widget->setParent(m_client);
        SetDlgCtrlID(widget, control.id);
        // Without the tab stop style the control is skipped by Tab but still takes the focus from
        // a click. Widgets that take no focus by Tab keep their policy.
        if (!hasStyle(control, STYLE_TABSTOP) && (widget->focusPolicy() & Qt::TabFocus)) {
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        QRect place = dialogUnitsToPixels(control.x, control.y, control.cx, control.cy, base);
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The template's height includes the drop-down list; the box itself is as high as its font
            // needs, and the list shows as many rows as the rest of the height holds.
            const int boxHeight = combo->sizeHint().height();
            const int rowHeight = std::max(1, combo->fontMetrics().height());
            // With a height of 120, a box of 24 and rows of 16 this gives (120 - 24) / 16 = 6
            // rows. A height no larger than the box still leaves one row.
            combo->setMaxVisibleItems(std::max(1, (place.height() - boxHeight) / rowHeight));
            place.setHeight(boxHeight);
        }
        widget->setGeometry(place);
        // A control hidden explicitly stays hidden when the dialog is shown; the others appear
        // together with it.
        widget->setVisible(hasStyle(control, STYLE_VISIBLE));
    }
    m_hasWindow = true;
    return true;
}

QWidget* CDialog::createControl(const ControlTemplate& control) {
    switch (control.kind) {
        case ControlKind::Static:
            return makeStatic(control);
        case ControlKind::BlackFrame:
            return makeBlackFrame();
        case ControlKind::ComboBoxDropDown:
            return new CComboBox(hasStyle(control, STYLE_SORT));
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
            return makePushButton(control);
        case ControlKind::CheckBox:
            return new QCheckBox(QString::fromUtf8(control.text));
        case ControlKind::TreeView: {
            auto* tree = new CTreeCtrl;
            tree->setFrameShape(hasStyle(control, STYLE_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
            return tree;
        }
        case ControlKind::ListViewReport: {
            auto* list = new CListCtrl;
            list->setFrameShape(hasStyle(control, STYLE_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
            // Replaces the extended selection that the constructor of CListCtrl sets.
            list->setSelectionMode(hasStyle(control, STYLE_MULTIPLE_SELECTION)
                                       ? QAbstractItemView::ExtendedSelection
                                       : QAbstractItemView::SingleSelection);
            return list;
        }
    }
    // A kind that no case names becomes a label, so buildWindow gets a widget for each entry of
    // the template.
    return makeStatic(control);
}

void CDialog::DestroyWindow() {
    if (!m_hasWindow) {
        return;
    }
    // Pages lose their windows first and are then detached, or the deletion below would take the
    // page objects along with the controls.
    for (CDialog* child : m_client->findChildren<CDialog*>(Qt::FindDirectChildrenOnly)) {
        child->DestroyWindow();
        child->setParent(nullptr);
    }
    hide();
    // Members bound through DDX_Control are QPointers and turn null here, so the next build binds
    // them anew.
    qDeleteAll(m_client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    m_hasWindow = false;
}

QRect CDialog::clientRect() const {
    return m_nonClient->clientRect();
}

unsigned CDialog::GetStyle() const {
    return m_nonClient->style();
}

void CDialog::ModifyStyle(unsigned remove, unsigned add) {
    // The bits are cleared first, so one that is in both arguments ends up set.
    m_nonClient->setStyle((m_nonClient->style() & ~remove) | add);
}

void CDialog::SetWindowPos(int x, int y, int cx, int cy, unsigned flags) {
    // A window not yet on the screen is not raised: raising it (or moving it) before the window manager has
    // placed it leaves Qt with the place it asked for rather than the one the window got.
    const QWindow* handle = windowHandle();
    if ((flags & SWP_NOZORDER) == 0 && isVisible() && handle != nullptr && handle->isExposed()) {
        raise();
    }
    // With both flags there is nothing to place. With one of them, the half to keep is read from
    // the present geometry.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        const QPoint place = (flags & SWP_NOMOVE) != 0 ? geometry().topLeft() : QPoint(x, y);
        const QSize size = (flags & SWP_NOSIZE) != 0 ? this->size() : QSize(cx, cy);
        m_nonClient->moveWindow(QRect(place, size));
    }
    if ((flags & SWP_FRAMECHANGED) != 0) {
        m_nonClient->frameChanged();
    }
}

void CDialog::MoveWindow(const QRect& rectangle) {
    m_nonClient->moveWindow(rectangle);
}

void CDialog::ShowWindow(int command) {
    if (command == SW_MINIMIZE) {
        showMinimized();
    } else if (command == SW_RESTORE) {
        showNormal();
    }
}

QPainter* CDialog::GetWindowDC() const {
    return m_nonClient->windowDC();
}

void CDialog::RedrawFrame() {
    m_nonClient->redrawFrame();
}

bool CDialog::event(QEvent* event) {
    if (m_nonClient == nullptr) {
        return QDialog::event(event);
    }
    if (WindowMessage* message = WindowMessage::from(event)) {
        // Such a command acts like the OK or Cancel button and goes through the virtual handlers,
        // so overrides take part. With another lParam the message goes only to defaultMessage.
        if (message->message == WM_COMMAND && message->lParam == 0) {
            if (message->wParam == IDOK) {
                OnOK();
            } else if (message->wParam == IDCANCEL) {
                OnCancel();
            }
        }
        m_nonClient->defaultMessage(*message);
        return true;
    }
    // The frame gets each remaining event first and may consume it. Otherwise followEvent sees the
    // event again once QDialog has acted on it.
    if (m_nonClient->event(event)) {
        return true;
    }
    const bool result = QDialog::event(event);
    m_nonClient->followEvent(event);
    return result;
}

void CDialog::paintEvent(QPaintEvent* event) {
    if (m_nonClient == nullptr || !m_nonClient->paint(event)) {
        QDialog::paintEvent(event);
    }
}

// Only direct children are searched, so a page's controls are not found through the outer dialog.
// When an id occurs twice the first child wins, and 0 matches a child without an id.
QWidget* CDialog::GetDlgItem(int id) const {
    for (QWidget* child : m_client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (GetDlgCtrlID(child) == id) {
            return child;
        }
    }
    return nullptr;
}

// A combo box gives the text of its edit field, and check boxes count as buttons. An unknown id
// falls through the casts to the empty string.
QString CDialog::GetDlgItemText(int id) const {
    QWidget* control = GetDlgItem(id);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        return combo->currentText();
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    return QString();
}

bool CDialog::UpdateData(bool saveAndValidate) {
    // The exchange object lives for one call, so a failure does not carry over to the next one.
    CDataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.failed();
}

void CDialog::DoDataExchange(CDataExchange&) {}

// An override that does not call this one has to call UpdateData(false) itself, or DoDataExchange
// binds nothing at the start.
bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

// Invalid data leaves the dialog open.
void CDialog::OnOK() {
    if (UpdateData(true)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// The result is stored before done() ends the loop, and m_ended tells DoModal to keep it. The
// window is only hidden here; its controls last until DestroyWindow.
void CDialog::EndDialog(int result) {
    m_ended = true;
    m_result = result;
    QDialog::done(result);
}

void CDialog::SetFocus() {
    // The remembered control counts only while it can still take the focus. Without a tab stop the
    // dialog takes the focus itself, so keys still reach keyPressEvent.
    QWidget* last = focusWidget();
    if (last != nullptr && last != this && isAncestorOf(last) && last->isVisibleTo(this) &&
        last->isEnabled()) {
        last->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* first = firstTabStop()) {
        first->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus(Qt::OtherFocusReason);
    }
}

QWidget* CDialog::firstTabStop() const {
    // The focus chain is a ring through the whole window: widgets outside this dialog are passed
    // over, and coming back to the dialog ends the walk. isVisibleTo is used because DoModal asks
    // before the dialog is on the screen, when isVisible() would be false for its controls.
    for (QWidget* widget = nextInFocusChain(); widget != nullptr && widget != this;
         widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            return widget;
        }
    }
    return nullptr;
}

bool CDialog::PreTranslateMessage(QKeyEvent*) {
    return false;
}

// Gets the keys that the focused control ignored. Keys not handled here are ignored in turn, so
// those pressed on a page travel on to the dialog around it.
void CDialog::keyPressEvent(QKeyEvent* event) {
    if (isEnterKey(event)) {
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        QPushButton* target = focused != nullptr && owningDialog(focused) == this ? focused : nullptr;
        if (target == nullptr) {
            // findChildren also reaches into the pages, so the owner is compared to leave their
            // default buttons out.
            for (QPushButton* button : findChildren<QPushButton*>()) {
                if (button->isDefault() && button->isVisible() && owningDialog(button) == this) {
                    target = button;
                    break;
                }
            }
        }
        if (target == nullptr) {
            // Only a dialog without a target button confirms here. A disabled target swallows the
            // key, so Enter cannot get round it.
            accept();
        } else if (target->isEnabled()) {
            target->click();
        }
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    event->ignore();
}

// QDialog calls accept() and reject() itself, for example reject() when the window is closed.
// Sending them through OnOK and OnCancel keeps validation and overrides in force on those routes
// too.
void CDialog::accept() {
    OnOK();
}

void CDialog::reject() {
    OnCancel();
}

}  // namespace corvelle
