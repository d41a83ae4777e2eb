/*
 * Runs a web page in a GTK window through WebKitGTK. The constructor registers a script message
 * channel, injects the page shim and one bind script per bound name, and builds the window, the
 * view and the SIGINT and SIGTERM sources. on_message parses each page message and calls the bound
 * function, and resolve answers the page by evaluating script. dispatch queues closures on the
 * default main context, guarded by a shared alive flag that the destructor clears. run blocks in a
 * main loop until on_destroy quits it. Every callback receives impl's address, so the destructor
 * disconnects the callbacks before impl is freed.
 */
#include "platform/gtk_web_view.hpp"

#include "platform/page_shim.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace Orvanel::platform {

namespace {

// One closure queued on the UI loop. The flag is cleared when its web view goes,
// so that a closure that outlives the window is dropped instead of run.
struct queued_closure {
    // The closure holds its own reference, so the flag outlives impl.
    std::shared_ptr<std::atomic<bool>> alive;
    std::function<void()> fn;
};

// Runs once and removes its source. Exceptions are printed to stderr so they do not cross into
// GLib's C code.
gboolean run_queued(gpointer data) {
    auto* closure = static_cast<queued_closure*>(data);
    if (closure->alive->load()) {
        try {
            closure->fn();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Error in a dispatched closure: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Unknown error in a dispatched closure\n");
        }
    }
    return G_SOURCE_REMOVE;
}

// Destroy notify for the source: frees the closure whether or not it ran.
void free_queued(gpointer data) { delete static_cast<queued_closure*>(data); }

}  // namespace

struct gtk_web_view::impl {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* manager = nullptr;
    GMainLoop* loop = nullptr;
    guint sigint_source = 0;
    guint sigterm_source = 0;
    std::map<std::string, binding> bindings;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    // All earlier scripts are removed first, so binding a name again does not inject duplicates.
    // Injection at document start reaches only documents loaded later, which is why bind also
    // evaluates the script in the current page.
    void install_scripts() {
        std::string source = page_shim_script();
        for (const auto& [name, fn] : bindings) source += page_bind_script(name);
        webkit_user_content_manager_remove_all_scripts(manager);
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
    }

    // Fire and forget: without a callback, results and script errors are ignored. It does nothing
    // once the view is gone.
    void eval(const std::string& script) {
        if (view == nullptr) return;
        webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }

    void close_window() {
        if (window != nullptr) gtk_widget_destroy(window);
    }

    // Messages that are not strings, that do not parse, or that name no binding are dropped
    // silently.
    static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* self = static_cast<impl*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (value == nullptr || !jsc_value_is_string(value)) return;
        gchar* text = jsc_value_to_string(value);
        std::optional<page_call> call = parse_page_call(text);
        g_free(text);
        if (!call) return;
        auto found = self->bindings.find(call->name);
        if (found == self->bindings.end()) return;
        // A copy, so that a handler that binds the name again does not pull the
        // function out from under its own call.
        binding fn = found->second;
        try {
            fn(call->id, call->params);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Error in page function %s: %s\n", call->name.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "Unknown error in page function %s\n", call->name.c_str());
        }
    }

    // Clearing the pointers turns later calls into no-ops, and quitting the loop makes run return.
    static void on_destroy(GtkWidget*, gpointer data) {
        auto* self = static_cast<impl*>(data);
        self->window = nullptr;
        self->view = nullptr;
        if (self->loop != nullptr) g_main_loop_quit(self->loop);
    }

    // The page's request to close destroys the window, and that then flows through on_destroy.
    static gboolean on_close_request(WebKitWebView*, gpointer data) {
        static_cast<impl*>(data)->close_window();
        return TRUE;
    }

    // G_SOURCE_CONTINUE keeps the source alive, so later signals are still handled and the stored
    // id stays valid for g_source_remove in the destructor.
    static gboolean on_signal(gpointer data) {
        static_cast<impl*>(data)->close_window();
        return G_SOURCE_CONTINUE;
    }

    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
        std::fprintf(stderr, "The web page's process ended (reason %d)\n", static_cast<int>(reason));
    }
};

gtk_web_view::gtk_web_view() : impl_(std::make_unique<impl>()) {
    // Fails when GTK cannot open a display.
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("Unable to open the window: no display");
    impl& self = *impl_;
    self.manager = webkit_user_content_manager_new();
    if (!webkit_user_content_manager_register_script_message_handler(self.manager, page_message_handler)) {
        // The destructor will not run for a constructor that throws, so the manager is released
        // here.
        g_object_unref(self.manager);
        throw std::runtime_error("Unable to open the window: no page channel");
    }
    // The detail must match the handler name registered above, or no message arrives.
    g_signal_connect(self.manager, (std::string("script-message-received::") + page_message_handler).c_str(),
                     G_CALLBACK(impl::on_message), &self);
    // Installed before the view exists, so the first page already gets the shim.
    self.install_scripts();

    self.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    self.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(self.manager));
    g_signal_connect(self.window, "destroy", G_CALLBACK(impl::on_destroy), &self);
    g_signal_connect(self.view, "close", G_CALLBACK(impl::on_close_request), &self);
    g_signal_connect(self.view, "web-process-terminated", G_CALLBACK(impl::on_web_process_terminated), &self);
    gtk_container_add(GTK_CONTAINER(self.window), GTK_WIDGET(self.view));
    self.sigint_source = g_unix_signal_add(SIGINT, impl::on_signal, &self);
    self.sigterm_source = g_unix_signal_add(SIGTERM, impl::on_signal, &self);
    gtk_widget_show_all(self.window);
}

gtk_web_view::~gtk_web_view() {
    impl& self = *impl_;
    // Cleared first, so a closure GLib still runs after this point does nothing.
    self.alive->store(false);
    if (self.sigint_source != 0) g_source_remove(self.sigint_source);
    if (self.sigterm_source != 0) g_source_remove(self.sigterm_source);
    // Every handler received &self. Disconnecting them keeps later emissions from reaching freed
    // memory.
    g_signal_handlers_disconnect_by_data(self.manager, &self);
    // If the window is already gone, on_destroy has cleared both pointers and only the manager
    // remains.
    if (self.window != nullptr) {
        g_signal_handlers_disconnect_by_data(self.view, &self);
        g_signal_handlers_disconnect_by_data(self.window, &self);
        gtk_widget_destroy(self.window);
        self.window = nullptr;
        self.view = nullptr;
    }
    webkit_user_content_manager_unregister_script_message_handler(self.manager, page_message_handler);
    g_object_unref(self.manager);
    // Let the sources that are ready now run once: the closures still queued see
    // the cleared flag and free themselves, and the widgets finish their teardown.
    for (int i = 0; i < 10000 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
}

void gtk_web_view::set_title(const std::string& title) {
    if (impl_->window != nullptr) gtk_window_set_title(GTK_WINDOW(impl_->window), title.c_str());
}

// A null window makes this a no-op.
void gtk_web_view::set_size(int width, int height, size_hint hint) {
    GtkWindow* window = GTK_WINDOW(impl_->window);
    if (window == nullptr) return;
    switch (hint) {
    case size_hint::none:
        gtk_window_set_resizable(window, TRUE);
        gtk_window_resize(window, width, height);
        break;
    case size_hint::fixed:
        gtk_window_set_resizable(window, FALSE);
        gtk_widget_set_size_request(impl_->window, width, height);
        break;
    case size_hint::min:
    // Both bounds are filled in, but only the flag passed to GTK decides which one applies: min
    // with 300 by 200 keeps the window from shrinking below that size.
    case size_hint::max: {
        GdkGeometry geometry{};
        geometry.min_width = geometry.max_width = width;
        geometry.min_height = geometry.max_height = height;
        gtk_window_set_geometry_hints(window, nullptr, &geometry,
                                      hint == size_hint::min ? GDK_HINT_MIN_SIZE : GDK_HINT_MAX_SIZE);
        break;
    }
    }
}

// Stored for future pages and also evaluated in the current page, so the name works without a
// reload.
void gtk_web_view::bind(const std::string& name, binding fn) {
    impl_->bindings[name] = std::move(fn);
    impl_->install_scripts();
    impl_->eval(page_shim_script() + page_bind_script(name));
}

void gtk_web_view::resolve(const std::string& id, int status, const std::string& result) {
    impl_->eval(page_resolve_script(id, status, result));
}

// Always queued, as g_main_context_invoke does from a thread that does not own the
// loop, and from the UI thread too: closures run in the order they were handed in
// and never inside the caller, whichever thread it is on.
void gtk_web_view::dispatch(std::function<void()> fn) {
    // The source is raised from the idle default to G_PRIORITY_DEFAULT. It attaches to the default
    // context, so it runs on whichever thread iterates that context, normally inside run.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_queued, new queued_closure{impl_->alive, std::move(fn)}, free_queued);
    g_source_attach(source, nullptr);
    // Once attached, the context holds its own reference.
    g_source_unref(source);
}

void gtk_web_view::eval(const std::string& script) { impl_->eval(script); }

void gtk_web_view::navigate(const std::string& address) {
    if (impl_->view != nullptr) webkit_web_view_load_uri(impl_->view, address.c_str());
}

void gtk_web_view::run() {
    impl& self = *impl_;
    // Returns at once when the window is already gone; otherwise blocks until on_destroy quits the
    // loop.
    if (self.window == nullptr) return;
    self.loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(self.loop);
    g_main_loop_unref(self.loop);
    self.loop = nullptr;
}

void gtk_web_view::terminate() {
    impl* self = impl_.get();
    // Queued, so it may be called from any thread. If the view is destroyed first, the alive flag
    // drops the closure before it touches the raw pointer.
    dispatch([self] { self->close_window(); });
}

}  // namespace Orvanel::platform
