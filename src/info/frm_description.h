#pragma once

// The name reference window: the well-known NetBIOS names, their suffixes, types and uses.

#include <QDialog>
#include <QPointer>

#include "info/fixed_lines_label.h"

class QGroupBox;
class QPushButton;

class frmDescription : public QDialog {
    Q_OBJECT

public:
    // Loads at once: places itself beside `mainWindow` (moving that window when the pair
    // does not fit on the screen) and fills its texts. Destroyed when closed.
    explicit frmDescription(QWidget* mainWindow);

    QGroupBox* Frame1 = nullptr;
    QPushButton* cmdClose = nullptr;
    FixedLinesLabel* lblDescription1 = nullptr;
    FixedLinesLabel* lblDescription2 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Load();
    void placeBesideMainWindow();

    QPointer<QWidget> mainWindow_;
};
