#pragma once

#include <QMainWindow>
#include <array>
#include <memory>

#include "info/description_window_slot.h"
#include "shell/main_window_view.h"
#include "shell/query_controller.h"

class QAbstractButton;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTimer;
class NameList;
class PortDataBox;
class StatusMessagePanel;

// The main window: owns the controls and forwards their events; the query and the
// socket-layer procedures live in basNetBios::QueryController.
class frmNorvex : public QMainWindow, public basNetBios::MainWindowView {
    Q_OBJECT
public:
    frmNorvex(QString helpFilePath, basNetBios::QuerySettings settings = {});
    ~frmNorvex() override;

    // The load handler; runs before the window is shown. False when the program ended
    // inside it (the socket layer could not start).
    bool Load();
    void cmdButton_Click(int index);
    void mnuFileItem_Click(int index);

    basNetBios::QueryController& controller() { return controller_; }
    const QString& helpFilePath() const { return helpFilePath_; }
    frmDescription* descriptionWindow() const { return frmDescription_.window(); }
    QString panelText(int panel) const;  // StatusBar1, panels numbered from 1

    // MainWindowView
    QString targetText() const override;
    void focusTarget() override;
    void setSendEnabled(bool enabled) override;
    void setDescriptionEnabled(bool enabled) override;
    void startQueryTimer(int intervalMs) override;
    void stopQueryTimer() override;
    void setStatusMessage(const QString& text) override;
    void clearNames() override;
    void addName(const basNetBios::NameRow& row) override;
    void setComputerName(const QString& text) override;
    void setIPAddress(const QString& text) override;
    void setMACAddress(const QString& text) override;
    QObject* notificationWindow() override;
    void closeWindow() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createAddressControls(QWidget* client);
    void createResultControls(QWidget* client);
    void createStatusBar(QWidget* client);
    void createTimers();
    void createPortBoxes(QWidget* client);
    void nameControls(QWidget* lines);
    void createMenu();
    void placeOnScreen();
    void setUpNameList();
    void refreshClock();
    void Unload();
    void callHelp(unsigned command);
    void enableCommand(std::size_t index, bool enabled);

    QString helpFilePath_;
    basNetBios::QueryController controller_;
    DescriptionWindowSlot frmDescription_{this};
    bool unloaded_ = false;
    QSizeF placedOuterSize_;
    bool placedWithFrame_ = false;

    QGroupBox* Frame1 = nullptr;
    QLineEdit* txtAddress = nullptr;
    std::array<QAbstractButton*, 3> cmdButton{};
    QGroupBox* Frame2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtComputerName = nullptr;
    QLineEdit* txtIPAddress = nullptr;
    QLineEdit* txtMACAddress = nullptr;
    NameList* lstStatus = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 4> panels_{};
    StatusMessagePanel* message_ = nullptr;  // panel 2
    QTimer* tmrInterval = nullptr;
    QTimer* clock_ = nullptr;
    QLineEdit* PortConnect = nullptr;
    QLineEdit* txtRecv = nullptr;
    PortDataBox* PortData = nullptr;
    std::array<QAction*, 5> mnuFileItem{};
};
