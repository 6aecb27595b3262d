#pragma once

// Status panel 2: one progress or outcome message. A message wider than the panel shows
// elided with "…" instead of running into the date panel, and the whole message is the
// panel's tooltip; the panel's text (and what a screen reader reads) stays the message.

#include <QLabel>

class StatusMessagePanel : public QLabel {
    Q_OBJECT

public:
    explicit StatusMessagePanel(QWidget* parent);

    void setMessage(const QString& text);
    // The text as drawn on the one line of the panel.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString oneLine() const;
    void updateToolTip();
};
