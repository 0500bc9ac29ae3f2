// The peer of the program's start in first_frame_bench: a bare Qt Widgets dialog of the main window's size,
// with a label and a button, shown at once. It runs until it is closed or killed.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Bare dialog"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("A bare Qt Widgets dialog"), &dialog));
    layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
    // The size of the program's main window, so that both paint as many pixels.
    dialog.resize(766, 507);
    dialog.show();
    return application.exec();
}
