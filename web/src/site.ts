// The maker's web site and the page's own version and product names.

export const kMakerSite = 'https://veltrane.example';
export const kPageVersion = '1.0.23';
export const kProductName = { synth: 'Corvel-9', fx: 'Corvel-9 FX' } as const;

/** The maker's service that answers {"version": "..."} with the latest release. */
export const kVersionServiceUrl = `${kMakerSite}/api/corvel-9/version`;
/** Where a user updates (signs in and downloads). */
export const kAccountPageUrl = `${kMakerSite}/account`;
/** The online manual. */
export const kOnlineManualUrl = `${kMakerSite}/corvel-9/manual`;

/** The manual as a PDF, for the page outside a host (inside one, the plug-in opens its own copy). */
export function onlineManualUrl(lang: 'en' | 'ja'): string {
  return `${kOnlineManualUrl}/Corvel-9-Manual-${lang}.pdf`;
}
