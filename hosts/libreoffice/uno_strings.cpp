/*
 * Converts text between the project's UTF-8 strings and UNO's OUString, and local paths to and
 * from file URLs. It also turns any exception caught around an office call into a HostError.
 * ThrowHostError rethrows the current exception and sorts it from the most specific handler to the
 * most general one.
 */
#include "hosts/libreoffice/uno_strings.h"

#include <osl/process.h>

#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <cppuhelper/exc_hlp.hxx>
#include <osl/file.hxx>
#include <rtl/ustrbuf.hxx>

namespace norvane::lo {

OUString ToOUString(const std::string& utf8) {
  return OUString(utf8.data(), static_cast<sal_Int32>(utf8.size()), RTL_TEXTENCODING_UTF8);
}

std::string ToUtf8(const OUString& text) {
  const OString bytes = OUStringToOString(text, RTL_TEXTENCODING_UTF8);
  return std::string(bytes.getStr(), static_cast<std::size_t>(bytes.getLength()));
}

std::string PathFromUrl(const OUString& url) {
  // A URL that does not start with "file:", such as an empty one, gives "" without a conversion; a
  // failed conversion also gives "".
  if (!url.startsWithIgnoreAsciiCase("file:")) return "";
  OUString path;
  if (osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None) return "";
  return ToUtf8(path);
}

std::string FileNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  // "/a/b.odt" gives "b.odt", a path without a slash is returned whole, and a path ending in "/"
  // gives "".
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

OUString UrlFromPath(const std::string& path) {
  OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(ToOUString(path), url) != osl::FileBase::E_None)
    throw HostError("LibreOffice cannot use the file name " + FileNameOf(path) + ".", path);
  OUString cwd;
  // A relative path such as "out/x.odt" first becomes a relative URL, which is then resolved
  // against this process's working folder.
  osl_getProcessWorkingDir(&cwd.pData);
  OUString absolute;
  if (osl::FileBase::getAbsoluteFileURL(cwd, url, absolute) != osl::FileBase::E_None)
    throw HostError("LibreOffice cannot use the file name " + FileNameOf(path) + ".", path);
  return absolute;
}

void ThrowHostError(const Activity& activity) {
  try {
    // The exception in flight is rethrown so the handlers below can sort it; HostError comes first
    // so an error already worded, for example from a nested Guard, passes on unchanged.
    throw;
  } catch (const HostError&) {
    throw;
  } catch (const css::lang::DisposedException& e) {
    // The office ended, crashed or dropped the bridge: every later call fails the same way.
    throw HostError("LibreOffice closed its connection while " + activity.doing + ".",
                    "DisposedException: " + ToUtf8(e.Message));
  } catch (const css::uno::Exception& e) {
    // The caught Any carries the exception's actual UNO type, so the detail names that type rather
    // than the base it was caught as.
    const css::uno::Any caught = cppu::getCaughtException();
    throw HostError(activity.refused.empty()
                        ? "LibreOffice reported a failure while " + activity.doing + "."
                        : activity.refused,
                    ToUtf8(caught.getValueTypeName()) + ": " + ToUtf8(e.Message));
  } catch (const std::exception& e) {
    throw HostError(
        activity.refused.empty()
            ? "Norvane could not finish its work with LibreOffice while " + activity.doing + "."
            : activity.refused,
        e.what());
  }
}

}  // namespace norvane::lo
