// Answers the questions and errors the office raises while it loads or stores a document for
// Norvane through Norvane's own message boxes, so that none waits hidden behind the dialog.
#pragma once

#include <com/sun/star/task/XInteractionHandler.hpp>
#include <string>

namespace norvane::lo {

// A handler for the media descriptor ("InteractionHandler") of a load or store of the document
// named document (its file name). It asks UI() of the context in use on the thread that made
// it; a request arriving on another thread is declined (Abort, else Disapprove) without asking,
// since the windows belong to their thread.
css::uno::Reference<css::task::XInteractionHandler> MakeInteractionHandler(
    const std::string& document);

}  // namespace norvane::lo
