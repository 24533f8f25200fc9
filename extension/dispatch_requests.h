// Answering a batch of dispatch requests the way every provider of the extension does.
#pragma once

#include <com/sun/star/frame/DispatchDescriptor.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>

namespace norvane::extension {

// queryDispatches through provider's own queryDispatch, one request at a time; no dispatches at
// all when any of them fails, so nothing leaves into the office.
inline css::uno::Sequence<css::uno::Reference<css::frame::XDispatch>> QueryEach(
    css::frame::XDispatchProvider& provider,
    const css::uno::Sequence<css::frame::DispatchDescriptor>& requests) noexcept {
  try {
    css::uno::Sequence<css::uno::Reference<css::frame::XDispatch>> result(requests.getLength());
    for (sal_Int32 i = 0; i < requests.getLength(); ++i)
      result.getArray()[i] = provider.queryDispatch(requests[i].FeatureURL, requests[i].FrameName,
                                                    requests[i].SearchFlags);
    return result;
  } catch (...) {
    return {};
  }
}

}  // namespace norvane::extension
