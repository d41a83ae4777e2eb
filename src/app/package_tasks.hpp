// The background commands of the page: "install" (a language and a voice),
// "uninstall" (a voice, and its language with its last voice) and "ready" (the
// directory fetch, a first voice or the pending updates, the screen-reader
// check). Each reports to the page when it ends and rebuilds the engine and the
// configuration image after changing the installed packages.
//
// Threads: run() runs on the task's own thread. A task holds the work lock for
// its whole body, so tasks that overlap take their turns with the "tmp" work
// files and the package folders.
#pragma once

#include <string>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "app/async_task.hpp"
#include "app/first_voice.hpp"

namespace Orvanel::app {

// Installs one package unless it is up to date; throws on failure.
void install_package(const boost::json::object& entry, const std::string& type, const async_task& task);

class install_task : public async_task {
public:
    void run() override;
};

class uninstall_task : public async_task {
public:
    void run() override;
};

class ready_task : public async_task {
public:
    void run() override;

    boost::json::value directory;
    boost::json::object addon_entry;
    install_queue queue;
};

}  // namespace Orvanel::app
