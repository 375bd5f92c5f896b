// The web pages the program opens or names: one site, one place for every address.
#pragma once

// Adjacent literals join at compile time, so that every address below is a constant built on the
// one site address.
#define HALVEX_WEB_SITE u"https://www.halvex.app"
#define HALVEX_PRODUCT_PAGE HALVEX_WEB_SITE u"/products/halvex/"

inline constexpr auto WebSite = HALVEX_WEB_SITE u"/";
// The product's page path; the version file of the update check lies under it too.
inline constexpr auto WebHomePage = HALVEX_PRODUCT_PAGE;
inline constexpr auto WebHelpPage = HALVEX_PRODUCT_PAGE u"quickstart.php";
inline constexpr auto WebDonationPage = HALVEX_WEB_SITE u"/donation/";
inline constexpr auto WebVersionFile = HALVEX_PRODUCT_PAGE u"ver.ini";
// The maker's pages on the two social networks.
inline constexpr auto WebFacebookPage = u"https://www.facebook.com/halvex.app";
inline constexpr auto WebTwitterPage = u"https://twitter.com/halvex_app";
// A public reference page about FourCC video tags.
inline constexpr auto WebFourccPage = u"https://en.wikipedia.org/wiki/FourCC";
