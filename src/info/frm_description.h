#pragma once

// The name reference window: the well-known NetBIOS names, their suffixes, types and uses.

#include <QDialog>
#include <QPointer>

class QGroupBox;
class QLabel;
class QPushButton;

class frmDescription : public QDialog {
    Q_OBJECT

public:
    // Loads at once: places itself beside `mainWindow` (moving that window when the pair
    // does not fit on the screen) and fills its texts. Destroyed when closed.
    explicit frmDescription(QWidget* mainWindow);

    QGroupBox* Frame1 = nullptr;
    QPushButton* cmdClose = nullptr;
    QLabel* lblDescription1 = nullptr;
    QLabel* lblDescription2 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Load();
    void placeBesideMainWindow();

    QPointer<QWidget> mainWindow_;
};
