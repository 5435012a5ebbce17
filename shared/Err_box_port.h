// What the wizard plug-in may do with the host's message dialog: set its message and show
// it modally. The main program's TExceptDialog implements it.
#pragma once

#include <string>

class ExceptDialogPort {
public:
    virtual ~ExceptDialogPort() = default;
    // Shows `message` modally and returns once the user has closed the dialog.
    virtual void ShowMessage(const std::string& message) = 0;
};
