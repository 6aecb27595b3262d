#include "shell/status_message_panel.h"

#include <QPainter>
#include <QStyle>

StatusMessagePanel::StatusMessagePanel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void StatusMessagePanel::setMessage(const QString& text) {
    setText(text);
    updateToolTip();
    update();
}

QString StatusMessagePanel::oneLine() const {
    // The panel has one line: a line break inside a message shows as a space.
    QString line = text();
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QString StatusMessagePanel::shownText() const {
    return fontMetrics().elidedText(oneLine(), Qt::ElideRight, contentsRect().width());
}

QSize StatusMessagePanel::sizeHint() const {
    // Its width is what the status bar leaves it, never what the message would like.
    return {minimumWidth(), QLabel::sizeHint().height()};
}

QSize StatusMessagePanel::minimumSizeHint() const {
    return {minimumWidth(), QLabel::minimumSizeHint().height()};
}

void StatusMessagePanel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(),
                          isEnabled(), shownText(), foregroundRole());
}

void StatusMessagePanel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateToolTip();
}

void StatusMessagePanel::updateToolTip() {
    setToolTip(shownText() == oneLine() ? QString() : text());
}
