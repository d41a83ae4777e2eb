// The web view over GTK 3 and WebKitGTK. Creating it opens the top-level window
// on the display; without a display it raises "Unable to open the window: no display".
// The UI loop is GLib's default main context; dispatch() queues an idle source on
// it from any thread. run() returns when the window is
// destroyed (closed by the user, by the page's window.close(), by terminate(), or
// on SIGINT or SIGTERM). See web_view.hpp for the threads of each operation.
#pragma once

#include "platform/web_view.hpp"

#include <memory>

namespace Orvanel::platform {

class gtk_web_view final : public web_view {
public:
    gtk_web_view();
    ~gtk_web_view() override;
    gtk_web_view(const gtk_web_view&) = delete;
    gtk_web_view& operator=(const gtk_web_view&) = delete;

    void set_title(const std::string& title) override;
    void set_size(int width, int height, size_hint hint) override;
    void bind(const std::string& name, binding fn) override;
    void resolve(const std::string& id, int status, const std::string& result) override;
    void dispatch(std::function<void()> fn) override;
    void eval(const std::string& script) override;
    void navigate(const std::string& address) override;
    void run() override;
    void terminate() override;

    struct impl;

private:
    std::unique_ptr<impl> impl_;
};

}  // namespace Orvanel::platform
