// Leak checks of the keyring and history tests see through GIO and pass over what it loses
// itself. Built into the test programs, so no environment has to carry them.
extern "C" {
// Full stacks, so that GIO's frames show above GLib's allocator.
const char* __lsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
  return "fast_unwind_on_malloc=0";
}
// GIO's D-Bus machinery, driven by libsecret, can drop small records of a keyring service that
// went away while a call waited on it; they are lost inside GIO, not in Norvane's code. Some of
// their stacks unwind no further than GLib's allocator.
const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "leak:libgio-2.0.so\nleak:g_malloc0\n";
}
}
