// What the page knows about the browser it runs in.

/** True on a Mac user agent (key repeats and some texts differ there). */
export function isMacAgent(): boolean {
  return typeof navigator !== 'undefined' && /Mac/i.test(navigator.userAgent);
}
