/*
 * Starts a virtual X server in the constructor and stops it in the destructor, so the object's
 * lifetime bounds the server's. The constructor ends with a display name, or with a reason why
 * there is none.
 */
#include "PrivateXServer.h"

#include <cstdlib>

namespace previewtest {

PrivateXServer::PrivateXServer()
{
    std::string error;
    if (ffglrender::FindProgram("Xvfb").empty()) {
        problem_ = "Xvfb is not installed";
    } else {
        // Xvfb writes the display number it took, then a newline, once it
        // accepts connections.
        server_ = ffglrender::ChildProcess::Start(
            {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x720x24", "-nolisten", "tcp"},
            ffglrender::ChildProcess::Pipe::FromChild, &error);
        std::string number;
        char c = 0;
        std::size_t got = 0;
        // The display number arrives as text and is read a byte at a time up to its newline; a
        // failed read also ends the loop.
        while (server_ && server_->ReadAll(&c, 1, &got) && c != '\n') {
            number += c;
        }
        if (!number.empty() && c == '\n') {
            display_ = ":" + number;
            return;
        }
        problem_ = "Xvfb did not start: " + (server_ ? server_->ErrorTail() : error);
        // Dropped only after ErrorTail() has been read for the message above.
        server_.reset();
    }
    const char* inherited = std::getenv("DISPLAY");
    if (inherited && *inherited) {
        display_ = inherited;
        problem_.clear();
    }
}

PrivateXServer::~PrivateXServer()
{
    if (server_) {
        server_->Stop();
    }
}

} // namespace previewtest
