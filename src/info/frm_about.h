#pragma once

// The About box: title, version, copyright line, physical memory, and the system
// information tool.

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT

public:
    // Loads at once; `owner` is the main window, so the box has no task-bar button of its
    // own and blocks the program's other windows while it is open.
    explicit frmAbout(QWidget* owner);

    // Creates the box, shows it modally and returns once it is closed.
    static void ShowModal(QWidget* owner);

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblDisclaimer = nullptr;
    // Index 0 the white lower half of the separator, index 1 the grey upper half.
    std::array<QWidget*, 2> Line1{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

private:
    void Load();
};
