// Builds the page into one self-contained HTML file (scripts, styles, fonts and images inlined).

import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { viteSingleFile } from 'vite-plugin-singlefile';
import { noticeData } from './scripts/licenses.mjs';

// The third-party notices as a module ("virtual:notices"): read at build time, a JSON text the
// licence dialog parses when it opens.
function notices(): Plugin {
  const id = 'virtual:notices';
  return {
    name: 'cv9-notices',
    resolveId: (source) => (source === id ? '\0' + id : undefined),
    load(source) {
      if (source !== '\0' + id) return undefined;
      return `export default ${JSON.stringify(JSON.stringify(noticeData()))};`;
    },
  };
}

// The application's style sheet goes after the module script, as the document outline wants it.
function styleAfterScript(): Plugin {
  return {
    name: 'cv9-style-after-script',
    enforce: 'post',
    generateBundle(_options, bundle) {
      const page = bundle['index.html'];
      if (!page || page.type !== 'asset' || typeof page.source !== 'string') return;
      const html = page.source;
      const module = /<script type="module"[^>]*>[\s\S]*?<\/script>\s*/.exec(html);
      if (!module) return;
      const styles = [...html.matchAll(/<style[^>]*>[\s\S]*?<\/style>\s*/g)].filter(
        (m) => m.index! > html.indexOf('<script'),
      );
      const before = styles.filter((m) => m.index! < module.index);
      if (before.length === 0) return;
      let out = html;
      for (const m of before.reverse()) out = out.slice(0, m.index) + out.slice(m.index! + m[0].length);
      const at = out.indexOf(module[0]) + module[0].length;
      page.source =
        out.slice(0, at) +
        before
          .reverse()
          .map((m) => m[0])
          .join('') +
        out.slice(at);
    },
  };
}

export default defineConfig({
  plugins: [notices(), react(), viteSingleFile({ removeViteModuleLoader: true }), styleAfterScript()],
  build: {
    target: 'es2022',
    outDir: 'dist',
    emptyOutDir: true,
    reportCompressedSize: false,
  },
});
