// orvanel-kestra: the desktop voice manager.
#include "app/application.hpp"
#include "platform/gtk_web_view.hpp"

int main() {
    Orvanel::platform::xdg_folders folders;
    Orvanel::platform::gio_shell shell;
    // The platform bundles the XDG folders, the GIO shell and a factory for GTK web views; speech
    // is set before the application runs.
    Orvanel::app::app_platform platform{folders, shell,
                                        [] { return std::make_unique<Orvanel::platform::gtk_web_view>(); }};
    platform.make_speech = Orvanel::platform::make_speech_dispatcher_system;
    return Orvanel::app::run_application(platform);
}
