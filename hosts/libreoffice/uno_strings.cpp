#include "hosts/libreoffice/uno_strings.h"

#include <osl/process.h>

#include <com/sun/star/uno/Exception.hpp>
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
  if (!url.startsWithIgnoreAsciiCase("file:")) return "";
  OUString path;
  if (osl::FileBase::getSystemPathFromFileURL(url, path) != osl::FileBase::E_None) return "";
  return ToUtf8(path);
}

OUString UrlFromPath(const std::string& path) {
  OUString url;
  if (osl::FileBase::getFileURLFromSystemPath(ToOUString(path), url) != osl::FileBase::E_None)
    throw HostError("not a file name the office can use: " + path);
  OUString cwd;
  osl_getProcessWorkingDir(&cwd.pData);
  OUString absolute;
  if (osl::FileBase::getAbsoluteFileURL(cwd, url, absolute) != osl::FileBase::E_None)
    throw HostError("not a file name the office can use: " + path);
  return absolute;
}

void ThrowHostError() {
  try {
    throw;
  } catch (const css::uno::Exception& e) {
    const std::string reason = ToUtf8(e.Message);
    throw HostError(reason.empty() ? "LibreOffice failed the call without giving a reason"
                                   : reason);
  } catch (const std::exception& e) {
    throw HostError(e.what());
  }
}

}  // namespace norvane::lo
