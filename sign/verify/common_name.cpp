/*
 * Cuts the name out of a subject string by narrowing a view over the caller's text; pszOut is
 * written only after every check has passed.
 */
#include "sign/verify/common_name.h"

#include <string_view>

#include "sign/result_codes.h"

int ExtractCommonName(const Char16* pszName, Char16* pszOut, uint32_t cchOut) {
  std::u16string_view strName(pszName);
  if (strName.empty()) return SIGN_E_NO_SIGNER_NAME;
  size_t nAt = strName.find(u"CN=");
  if (nAt == std::u16string_view::npos) return SIGN_E_NO_SIGNER_NAME;

  std::u16string_view strValue = strName.substr(nAt + 3);
  if (strValue.size() > cchOut) return SIGN_E_NAME_TOO_LONG;
  if (strValue.empty()) return SIGN_E_NO_SIGNER_NAME;
  if (strValue.front() == u'"') {
    strValue.remove_prefix(1);
    // A value that is one lone quote ends here, because back() below must not run on an empty
    // view.
    if (strValue.empty()) return SIGN_E_NO_SIGNER_NAME;
  }
  if (strValue.back() == u'"') {
    strValue.remove_suffix(1);
    if (strValue.empty()) return SIGN_E_NO_SIGNER_NAME;
  }

  for (uint32_t i = 0; i < cchOut; ++i) pszOut[i] = i < strValue.size() ? strValue[i] : 0;
  return SIGN_OK;
}
