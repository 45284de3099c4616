// TTextDialog: a dialog that asks for one line of text (Edit|Select...).
//
// The template has an edit field with the id given; it starts with the text given. OK hands the
// text to the check: when the check refuses it, its message is shown over the dialog (title
// errorTitle, exclamation icon) and the dialog stays open with the text as it was, so the person
// can correct it; when the check takes it, the dialog closes with IDOK and Text() is the text.
#pragma once

#include "platform/owl/TDialog.h"

#include <functional>
#include <string>

class TTextDialog : public TDialog {
public:
    // The check: true to take the text, else false with the message to show.
    using Check = std::function<bool(const std::string& text, std::string& message)>;

    TTextDialog(TWindow* parent, ResourceId resource, int editId, std::string initial, Check check,
        const char* errorTitle);

    void SetupWindow() override;
    void Ok(TMessage& message) override;
    const std::string& Text() const { return text; }

private:
    int editId;
    std::string text;
    Check check;
    const char* errorTitle;
};
