#include "info/description_window_slot.h"

#include "ui_common/fixed_size_window.h"

void DescriptionWindowSlot::open() {
    close();
    window_ = new frmDescription(mainWindow_);
    fixed_size::show(window_);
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
