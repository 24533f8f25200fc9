// Running the norvane tool for the office this extension lives in: the office's own acceptor the
// tool calls back on, the program's whereabouts, and at most one tool process at a time.
#pragma once

#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace norvane::extension {

// The norvane tool: $NORVANE_PROGRAM, else the installed one.
std::string NorvaneProgram();
// What is wrong with the program, in words the user can act on; nullopt when it can be run.
std::optional<std::string> ProgramProblem();
// 100 Writer, 200 Calc, 300 Impress: the document in frame; 100 for a window without one.
int DocumentType(const css::uno::Reference<css::frame::XFrame>& frame);
// The X11 window of frame's container window as decimal text; "" when it has none (headless).
std::string ParentWindow(const css::uno::Reference<css::frame::XFrame>& frame);
// Runs norvane with args (after the program's name) against this office; while a norvane
// started here still runs, signals it (SIGUSR1: bring its dialog to the front) instead of
// starting another. nullopt when started or signalled, else why not (in plain words). Never
// throws; the process is reaped on a thread of its own, and on_failure (called there) gets the
// text of an unexpected end (a signal, or a status other than 0, 1 and 3).
std::optional<std::string> RunNorvane(
    const css::uno::Reference<css::uno::XComponentContext>& context, std::vector<std::string> args,
    std::function<void(const std::string&)> on_failure = {});

// True while a norvane started by RunNorvane runs.
bool NorvaneRunning();

}  // namespace norvane::extension
