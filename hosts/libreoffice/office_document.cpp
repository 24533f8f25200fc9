// Documents are the desktop's components: their kind is the document service they support,
// their name and folder come from the file URL they were loaded from or stored to.
#include "hosts/libreoffice/office_document.h"

#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFramesSupplier.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/InteractionHandler.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include "documents/host_interfaces.h"
#include "hosts/libreoffice/interaction_handler.h"
#include "hosts/libreoffice/uno_strings.h"

namespace norvane::lo {
namespace {
using namespace css;

struct KindInfo {
  const char* service;
  const char* program;
  const char* document;  // what a document of the kind is called, with its article
  FileFormat format;     // the one file format the routines save in
  const char* filter;
  const char* extension;
  bool export_only;  // the filter writes the format but cannot be the document's own
};

const KindInfo& Info(Kind kind) {
  static const KindInfo kKinds[] = {
      {"com.sun.star.text.TextDocument", "Writer", "a text document", kFileFormatRtf,
       "Rich Text Format", ".rtf", false},
      {"com.sun.star.sheet.SpreadsheetDocument", "Calc", "a spreadsheet", kFileFormatXmlSpreadsheet,
       "MS Excel 2003 XML", ".xml", true},
      {"com.sun.star.presentation.PresentationDocument", "Impress", "a presentation",
       kFileFormatPresentation, "MS PowerPoint 97", ".ppt", false},
  };
  return kKinds[static_cast<int>(kind)];
}

bool IsKind(const uno::Reference<uno::XInterface>& component, Kind kind) {
  const uno::Reference<lang::XServiceInfo> info(component, uno::UNO_QUERY);
  return info.is() && info->supportsService(OUString::createFromAscii(Info(kind).service));
}

beans::PropertyValue Property(const char* name, const uno::Any& value) {
  beans::PropertyValue p;
  p.Name = OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

// Gives the document the office's own interaction handler in place of Norvane's, which the
// load or store arguments left with it: the office may ask it later (a save, a reload), when
// Norvane is gone and a call to it would fail inside the office.
void HandBackInteraction(OfficeLink& link, const uno::Reference<frame::XModel>& model,
                         const OUString& url, const char* filter = nullptr) {
  const uno::Reference<task::XInteractionHandler2> own =
      task::InteractionHandler::createWithParent(link.Context(), nullptr);
  std::vector<beans::PropertyValue> args = {Property("InteractionHandler", uno::Any(own))};
  if (filter) args.push_back(Property("FilterName", uno::Any(OUString::createFromAscii(filter))));
  model->attachResource(
      url, uno::Sequence<beans::PropertyValue>(args.data(), static_cast<sal_Int32>(args.size())));
}

// Lets the office handle the window events it has queued (focus changes of windows opened or
// closed a moment ago), which would otherwise move the desktop's current document later.
void SettleWindows(OfficeLink& link) {
  const uno::Reference<awt::XToolkitExperimental> toolkit(
      link.Context()->getServiceManager()->createInstanceWithContext("com.sun.star.awt.Toolkit",
                                                                     link.Context()),
      uno::UNO_QUERY);
  if (toolkit.is()) toolkit->processEventsToIdle();
}

uno::Reference<frame::XFrame> FrameOf(const uno::Reference<frame::XModel>& model) {
  const uno::Reference<frame::XController> controller = model->getCurrentController();
  return controller.is() ? controller->getFrame() : nullptr;
}

}  // namespace

const char* ProgramName(Kind kind) {
  return Info(kind).program;
}

std::string OfficeDocument::Name() {
  return link_->Run({"Norvane was asking for the document's name", ""}, [&] {
    const std::string path = PathFromUrl(model_->getURL());
    if (path.empty()) {
      const uno::Reference<frame::XTitle> title(model_, uno::UNO_QUERY);
      return title.is() ? ToUtf8(title->getTitle()) : std::string();
    }
    return path.substr(path.rfind('/') + 1);
  });
}

std::string OfficeDocument::Path() {
  return link_->Run({"Norvane was asking for the document's folder", ""}, [&] {
    const std::string path = PathFromUrl(model_->getURL());
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
  });
}

std::string OfficeDocument::FullName() {
  const std::string folder = Path();
  return folder.empty() ? Name() : folder + "/" + Name();
}

void OfficeDocument::SaveAs(const std::string& file, int format) {
  const KindInfo& info = Info(kind_);
  if (format != info.format)
    throw HostError(std::string(info.program) + " cannot save in file format " +
                    std::to_string(format) + ".");
  std::string target = file;
  const auto slash = target.rfind('/');
  if (target.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
    target += info.extension;
  const OUString url = UrlFromPath(target);
  const std::string name = FileNameOf(target);
  const Activity saving{"the document was being saved",
                        "LibreOffice could not save the document as " + name + "."};
  link_->Run(saving, [&] {
    const uno::Reference<frame::XStorable> storable(model_, uno::UNO_QUERY_THROW);
    const beans::PropertyValue args[] = {
        Property("FilterName", uno::Any(OUString::createFromAscii(info.filter))),
        Property("Overwrite", uno::Any(true)),
        Property("InteractionHandler", uno::Any(MakeInteractionHandler(name)))};
    const uno::Sequence<beans::PropertyValue> store_args(args, 3);
    if (!info.export_only) {
      storable->storeAsURL(url, store_args);
      HandBackInteraction(*link_, model_, url);
      return;
    }
    // Exported, the document is then attached to the file it was written to and counts as
    // saved, as after a save-as; the office asks for a format at the next plain save.
    storable->storeToURL(url, store_args);
    HandBackInteraction(*link_, model_, url, info.filter);
    const uno::Reference<util::XModifiable> modifiable(model_, uno::UNO_QUERY);
    if (modifiable.is()) modifiable->setModified(false);
  });
}

void OfficeDocument::Activate() {
  link_->Run({"the document was being brought to the front", ""}, [&] {
    SettleWindows(*link_);
    const uno::Reference<frame::XFrame> frame = FrameOf(model_);
    if (!frame.is()) throw HostError("The document has no window in LibreOffice.");
    const uno::Reference<awt::XWindow> window = frame->getContainerWindow();
    if (window.is()) window->setVisible(true);
    if (const uno::Reference<awt::XTopWindow> top(window, uno::UNO_QUERY); top.is()) top->toFront();
    frame->activate();
    const uno::Reference<frame::XFramesSupplier> desktop(link_->Desktop(), uno::UNO_QUERY_THROW);
    desktop->setActiveFrame(frame);
    SettleWindows(*link_);
  });
}

void OfficeDocument::SetTitle(const std::string& title) {
  link_->Run([&] {
    const uno::Reference<frame::XFrame> frame = FrameOf(model_);
    // The frame's title names the document in the window caption and the Window menu; the
    // model's own title would also rename what the office calls the document elsewhere.
    const uno::Reference<frame::XTitle> titled(frame, uno::UNO_QUERY);
    if (titled.is()) titled->setTitle(ToOUString(title));
  });
}

void OfficeDocument::SetModified(bool modified) {
  link_->Run([&] {
    const uno::Reference<util::XModifiable> modifiable(model_, uno::UNO_QUERY_THROW);
    modifiable->setModified(modified);
  });
}

void OfficeDocument::Close() {
  const Activity closing{"the document was being closed",
                         "LibreOffice could not close the document."};
  link_->Run(closing, [&] {
    const uno::Reference<util::XCloseable> closeable(model_, uno::UNO_QUERY_THROW);
    closeable->close(true);
  });
}

std::vector<uno::Reference<frame::XModel>> DocumentsOf(OfficeLink& link, Kind kind) {
  return link.Run({"Norvane was looking at its documents", ""}, [&] {
    std::vector<uno::Reference<frame::XModel>> documents;
    const uno::Reference<container::XEnumeration> all =
        link.Desktop()->getComponents()->createEnumeration();
    while (all->hasMoreElements()) {
      const uno::Reference<frame::XModel> model(all->nextElement(), uno::UNO_QUERY);
      if (model.is() && IsKind(model, kind)) documents.push_back(model);
    }
    return documents;
  });
}

uno::Reference<frame::XModel> ActiveOf(OfficeLink& link, Kind kind) {
  const Activity looking{"Norvane was looking at its documents", ""};
  return link.Run(looking, [&]() -> uno::Reference<frame::XModel> {
    const uno::Reference<frame::XModel> current(link.Desktop()->getCurrentComponent(),
                                                uno::UNO_QUERY);
    return current.is() && IsKind(current, kind) ? current : nullptr;
  });
}

uno::Reference<frame::XModel> Load(OfficeLink& link, Kind kind, const std::string& path,
                                   bool read_only, bool as_template, bool hidden) {
  const OUString url = UrlFromPath(path);
  // Messages name the file only: the work folder it is in is nothing the user can act on.
  const std::string name = FileNameOf(path);
  const std::string refused = "LibreOffice could not open " + name + ".";
  return link.Run({"the document was being opened", refused}, [&] {
    const beans::PropertyValue args[] = {
        Property("ReadOnly", uno::Any(read_only)), Property("AsTemplate", uno::Any(as_template)),
        Property("Hidden", uno::Any(hidden)),
        Property("InteractionHandler", uno::Any(MakeInteractionHandler(name)))};
    const uno::Reference<uno::XInterface> loaded = link.Desktop()->loadComponentFromURL(
        url, "_default", 0, uno::Sequence<beans::PropertyValue>(args, 4));
    const uno::Reference<frame::XModel> model(loaded, uno::UNO_QUERY);
    if (!model.is()) throw HostError(refused, "loadComponentFromURL gave no document: " + path);
    HandBackInteraction(link, model, model->getURL());
    if (!IsKind(model, kind)) {
      if (const uno::Reference<util::XCloseable> c(model, uno::UNO_QUERY); c.is()) c->close(true);
      throw HostError(
          name + " is not " + Info(kind).document + ": " + Info(kind).program + " cannot open it.",
          path);
    }
    return model;
  });
}

void SetVisible(OfficeLink& link, Kind kind, bool visible) {
  for (const uno::Reference<frame::XModel>& model : DocumentsOf(link, kind)) {
    link.Run({"its windows were being shown or hidden", ""}, [&] {
      const uno::Reference<frame::XFrame> frame = FrameOf(model);
      if (frame.is() && frame->getContainerWindow().is())
        frame->getContainerWindow()->setVisible(visible);
    });
  }
}

}  // namespace norvane::lo
