#pragma once

#include <QLineEdit>
#include <functional>

// The hidden text box PortData. The query socket's read notifications are posted to it
// as the window system's left-button-up message, so each one reaches the program as
// this box's MouseUp event: button, shift state, X = the event code and Y = the error
// code, both as pixels converted to twips.
class PortDataBox : public QLineEdit {
    Q_OBJECT
public:
    using MouseUpHandler = std::function<void(int button, int shift, float x, float y)>;

    explicit PortDataBox(QWidget* parent);
    void setMouseUpHandler(MouseUpHandler handler) { mouseUp_ = std::move(handler); }

protected:
    bool event(QEvent* event) override;

private:
    MouseUpHandler mouseUp_;
};
