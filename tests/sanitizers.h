// ZENTROCALC_ADDRESS_SANITIZER is defined when AddressSanitizer instruments
// this build, whichever compiler: it reserves terabytes of address space, so
// an address-space limit cannot be set under it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZENTROCALC_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENTROCALC_ADDRESS_SANITIZER 1
#endif
#endif
