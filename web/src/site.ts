// The maker's web site and the page's own version and product names.

export const kMakerSite = 'https://veltrane.example';
export const kPageVersion = '1.0.23';
export const kProductName = { synth: 'Corvel-9', fx: 'Corvel-9 FX' } as const;

export function onlineManualUrl(lang: 'en' | 'ja'): string {
  return `${kMakerSite}/corvel-9/manual/Corvel-9-Manual-${lang}.pdf`;
}
