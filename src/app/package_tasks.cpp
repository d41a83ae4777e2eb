/*
 * Carries out the page's "install", "uninstall" and "ready" commands on task threads, each holding
 * the work lock from start to end so that only one task at a time uses the tmp files and package
 * folders. install_package is the shared step: it checks the installed version, then downloads,
 * unpacks and swaps in one package. After changing packages, each task reloads the configuration
 * and posts the inventory to the page with send_ask_server. A failure is caught inside the task,
 * logged, and reported with an error status whose response carries the inventory message.
 */
#include "app/package_tasks.hpp"


#include "app/app_config.hpp"
#include "app/app_log.hpp"
#include "app/app_settings.hpp"
#include "app/app_state.hpp"
#include "app/directory_fetch.hpp"
#include "app/installed_packages.hpp"
#include "app/package_download.hpp"
#include "app/package_files.hpp"
#include "app/page_bridge.hpp"
#include "app/page_reports.hpp"
#include "app/screen_reader.hpp"
#include "core/json_access.hpp"

namespace Orvanel::app {

namespace {

// Adapts the app log to the log_function that the package file helpers take, so their lines land
// in the same log.
const log_function to_app_log = [](const std::string& line) { log_line(line); };

// Every download goes to the configured data server and reports its progress through the task that
// asked for it.
download_options download_options_for(const async_task& task) {
    return {data_server_address(), task.transfer_progress()};
}

}  // namespace

// The up-to-date check comes first, so a package already at the directory's version or later costs
// no download. The remaining steps run in order, and each one throws on failure, which stops the
// ones after it.
void install_package(const boost::json::object& entry, const std::string& type, const async_task& task) {
    log_line("Installing package " + redacted_json(entry));
    if (is_up_to_date(data_folder, entry, type, to_app_log)) {
        log_line("Up-to-date already");
        return;
    }
    const std::string archive = download_package(entry, tmp_folder, download_options_for(task), to_app_log);
    const std::string unpacked = extract_package(archive, tmp_folder, to_app_log);
    move_package_into_place(data_folder, tmp_folder, entry, type, unpacked);
}

void install_task::run() {
    // The lock is taken before the stop check, so a stop requested while this task waited behind
    // another one is still honoured.
    std::lock_guard work(work_lock());
    if (stop_requested) return;
    try {
        send_status_message("installing", "");
        // The args must be an object; json_as_object throws otherwise, and the catch below reports
        // "install_error".
        const auto& arguments = json_as_object(args);
        // The page knows the directory's archive addresses without their
        // credentials; the directory gives them back.
        const boost::json::value directory = copy_current_directory();
        // The language is installed before the voice. When the language fails, the voice is never
        // tried.
        install_package(with_directory_credentials(json_as_object(json_member(arguments, "language")), directory),
                        "language", *this);
        install_package(with_directory_credentials(json_as_object(json_member(arguments, "voice")), directory),
                        "voice", *this);
        // The configuration is reloaded only after both installs succeed. The context is handed
        // back to the page and emptied.
        load_app_config();
        send_ask_server(context);
    } catch (const std::exception& e) {
        log_error("executing install task", e.what());
        send_error_status("install_error", context);
    }
}

void uninstall_task::run() {
    std::lock_guard work(work_lock());
    if (stop_requested) return;
    try {
        log_line("Uninstalling " + redacted_json(args));
        send_status_message("uninstalling", "");
        // The voice's own .info gives its id and language; when it cannot be read, this throws
        // before anything is removed.
        const std::string voice_id(json_as_string(json_member(json_as_object(args), "voice")));
        const auto voice = read_package_info(package_folder(data_folder, voice_id, "voice"), "voice");
        // The voice is removed before the language check, so is_language_needed no longer counts
        // this voice when it decides.
        remove_package(data_folder, tmp_folder, voice.id, "voice");
        if (!is_language_needed(data_folder, voice.language, to_app_log)) {
            log_line("language no longer needed: " + voice.language);
            remove_package(data_folder, tmp_folder, voice.language, "language");
        }
        load_app_config();
        send_ask_server(context);
    } catch (const std::exception& e) {
        log_error("executing uninstall task", e.what());
        send_error_status("uninstall_error", context);
    }
}

// installing and initial_setup are set inside the try but read in the catch, where they choose
// which error status is sent.
void ready_task::run() {
    std::lock_guard work(work_lock());
    if (stop_requested) return;
    bool installing = false;
    bool initial_setup = false;
    std::optional<boost::json::value> no_context;
    try {
        log_line("Getting json");
        directory = fetch_directory(data_server_address(), app_version, to_app_log, transfer_progress());
        addon_entry = json_as_object(json_member(json_as_object(directory), "nvda"));
        log_line("NVDA addon package: " + redacted_json(addon_entry));
        const auto& arguments = json_as_object(args);
        // When choose_first_voice queues anything, this run is an initial setup and updates are
        // not checked. Otherwise check_updates may fill the queue.
        choose_first_voice(directory, arguments, data_folder, queue, to_app_log);
        initial_setup = !queue.empty();
        if (!initial_setup) check_updates(directory, data_folder, queue, to_app_log);
        if (!queue.empty()) {
            installing = true;
            send_status_message(initial_setup ? "initial_setup" : "installing_updates", "");
            while (!queue.empty()) {
                // Each entry is moved out and popped before it is installed, so a failure leaves
                // only the entries after it in the queue.
                const install_queue_entry next = std::move(queue.front());
                queue.pop_front();
                install_package(next.entry, next.type, *this);
            }
        }
        load_app_config();
        // The add-on check runs after the installs and still under the work lock, since it
        // downloads through the tmp folder.
        check_screen_reader(addon_entry, {addon_folder, tmp_folder, app_shell, download_options_for(*this)});
        send_ask_server(no_context);
    } catch (const std::exception& e) {
        // The configuration is reloaded even on failure, because packages installed before the
        // error are already in place.
        load_app_config();
        log_error(e.what());
        // Reporting reads the inventory and can throw as well; this inner try keeps that error
        // from leaving run().
        try {
            if (installing)
                send_error_status(initial_setup ? "initial_setup_error" : "update_error", no_context);
            else
                send_ask_server(no_context);
        } catch (const std::exception& report) {
            log_error(report.what());  // the inventory cannot be read: the page hears nothing more
        }
    }
}

}  // namespace Orvanel::app
