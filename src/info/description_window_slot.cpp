#include "info/description_window_slot.h"

void DescriptionWindowSlot::open() {
    close();
    window_ = new frmDescription(mainWindow_);
    window_->show();
}

void DescriptionWindowSlot::hide() {
    if (window_ != nullptr) {
        window_->hide();
    }
}

void DescriptionWindowSlot::close() {
    if (frmDescription* window = window_) {
        window_ = nullptr;
        window->close();
    }
}
