/// <reference types="vite/client" />

declare module 'virtual:notices' {
  /** The third-party notice data as JSON text (see scripts/licenses.mjs). */
  const text: string;
  export default text;
}
