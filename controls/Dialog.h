#pragma once

#include <memory>

#include <QDialog>
#include <QPointer>

class QKeyEvent;
class QPainter;

namespace corvelle {

struct ControlTemplate;
struct DialogTemplate;
class CDialog;
class NonClientArea;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Every control built from a template carries its id; dialogs look their controls up by it.
void SetDlgCtrlID(QWidget* control, int id);
int GetDlgCtrlID(const QWidget* control);  // 0 for a widget without an id

// Binds controls to members (when a dialog initialises) and validates input (when it is asked to).
class CDataExchange {
public:
    CDataExchange(CDialog& owner, bool save) : dialog(owner), saveAndValidate(save) {}

    CDialog& dialog;
    const bool saveAndValidate;

    // A handler that finds invalid input calls this; UpdateData then reports the failure.
    void Fail() { m_failed = true; }
    bool failed() const { return m_failed; }

private:
    bool m_failed = false;
};

// A dialog built from one of the program's templates: its controls are made from the template's table,
// placed in pixels computed from the dialog font, and found again by id. Modal dialogs run with DoModal;
// pages are created as children of another dialog with Create. A dialog's window exists from DoModal or
// Create until DestroyWindow (which DoModal does when it returns); the C++ object lives longer.
//
// Keys are filtered before any control sees them: a key press goes first to PreTranslateMessage of every
// dialog from the focused control up to its window, and one that answers true consumes it. A dialog never
// owns the dialogs placed inside it: it lets them go when its window is destroyed.
//
// The controls, and the pages placed inside a dialog, sit on its client area, a widget that fills the
// window unless the window draws its own frame around it (see NonClientArea). The window sends itself
// the window messages of WindowMessages.h, which hooks on it see first.
class CDialog : public QDialog {
    Q_OBJECT

public:
    explicit CDialog(unsigned templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    // Builds the window, runs OnInitDialog and the dialog's own event loop until EndDialog, then destroys
    // the window. Returns the code given to EndDialog, or -1 when the template does not exist.
    int DoModal();

    // Builds the window as a child of parent (a page) and runs OnInitDialog. False when the template does
    // not exist or the window exists already.
    bool Create(unsigned templateId, QWidget* parent);

    bool hasWindow() const { return m_hasWindow; }
    void DestroyWindow();

    // The widget that holds the controls and the pages; its coordinates are the dialog's client
    // coordinates.
    QWidget* clientArea() const { return m_client; }
    // Where the client area lies in the window.
    QRect clientRect() const;

    // The window's styles (WS_...): a top-level dialog's template gives WS_POPUP, WS_CAPTION, WS_SYSMENU
    // and DS_MODALFRAME, a page's WS_CHILD. Without WS_THICKFRAME the user cannot size the window.
    unsigned GetStyle() const;
    void ModifyStyle(unsigned remove, unsigned add);
    // SWP_NOMOVE, SWP_NOSIZE, SWP_NOZORDER (else the window is raised), SWP_FRAMECHANGED (the frame's
    // size is asked for again; the client area keeps its size).
    void SetWindowPos(int x, int y, int cx, int cy, unsigned flags);
    // The window's rectangle in screen coordinates, frame included, whether or not the user may size it.
    void MoveWindow(const QRect& rectangle);
    // SW_MINIMIZE or SW_RESTORE.
    void ShowWindow(int command);
    // The painter on the whole window while its own frame is painted (WM_NCPAINT), else null.
    QPainter* GetWindowDC() const;
    // Has the window's own frame painted again, soon.
    void RedrawFrame();

    // The control with that id among the client area's children, or nullptr.
    QWidget* GetDlgItem(int id) const;
    template <class Control>
    Control* GetDlgItem(int id) const {
        return qobject_cast<Control*>(GetDlgItem(id));
    }
    QString GetDlgItemText(int id) const;

    // Runs DoDataExchange; false when it found invalid input.
    virtual bool UpdateData(bool saveAndValidate = true);

    // Ends the modal loop (or hides a page) with that result.
    void EndDialog(int result);

    // Gives the keyboard focus back to the control that had it last, or to the first tab stop.
    void SetFocus();

    // True consumes the key press before the focused control sees it. The base consumes nothing.
    virtual bool PreTranslateMessage(QKeyEvent* event);

protected:
    // The base binds the controls (UpdateData(false)). Returning true lets a modal dialog give the focus
    // to its first tab stop afterwards.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange& dx);
    // The base validates with UpdateData(true) and ends with IDOK when the data is valid.
    virtual void OnOK();
    virtual void OnCancel();

    // Makes the widget for one control of the template; a dialog overrides it to give a control its own
    // class. The base makes the widget that the control's kind stands for.
    virtual QWidget* createControl(const ControlTemplate& control);

    // The standard dialog keys: Enter presses the focused or default push button of this dialog, or is OK
    // when there is none; Escape is Cancel.
    void keyPressEvent(QKeyEvent* event) override;
    void accept() override;
    void reject() override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool buildWindow(const DialogTemplate& dialog, QWidget* parent);
    QWidget* firstTabStop() const;

    unsigned m_templateId;
    // Null until the client area exists: making it sends the dialog events, which reach event() while the
    // dialog is being built.
    std::unique_ptr<NonClientArea> m_nonClient;
    QWidget* m_client;
    bool m_hasWindow = false;
    bool m_ended = false;
    bool m_modal = false;
    int m_result = -1;
};

// Binds the control with that id to a member. The control must be of the member's class.
template <class Control>
void DDX_Control(CDataExchange& dx, int id, QPointer<Control>& control) {
    if (!control) {
        control = dx.dialog.GetDlgItem<Control>(id);
    }
}

}  // namespace corvelle
