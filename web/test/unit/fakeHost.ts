// A stand-in for the web view's host object in Node tests: records what the page posts.

export interface Posted {
  msg: string;
  [field: string]: unknown;
}

export function installFakeHost(size = { width: 1180, height: 760 }) {
  const sent: Posted[] = [];
  const g = globalThis as unknown as { window?: unknown };
  g.window = {
    chrome: { webview: { postMessage: (m: Posted) => sent.push(JSON.parse(JSON.stringify(m))) } },
    innerWidth: size.width,
    innerHeight: size.height,
  };
  return {
    sent,
    /** Text payloads of the SAMFUI messages with this tag, in order. */
    texts(tag: number): string[] {
      return sent
        .filter((m) => m.msg === 'SAMFUI' && m.msgTag === tag)
        .map((m) => Buffer.from(String(m.data), 'base64').toString('utf8'));
    },
    clear() {
      sent.length = 0;
    },
    remove() {
      delete g.window;
    },
  };
}
