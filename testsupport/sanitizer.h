// Whether this translation unit is built with AddressSanitizer: gcc says so
// with __SANITIZE_ADDRESS__, clang through __has_feature.
#ifndef TESTSUPPORT_SANITIZER_H_
#define TESTSUPPORT_SANITIZER_H_

#if defined(__SANITIZE_ADDRESS__)
#define TESTSUPPORT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTSUPPORT_ADDRESS_SANITIZER 1
#endif
#endif

#endif  // TESTSUPPORT_SANITIZER_H_
