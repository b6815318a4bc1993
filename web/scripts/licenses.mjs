// The product's third-party notices: the native libraries the deliverables link (a short list kept in
// notices/native-libraries.json, each licence text read from its file on this machine) and the
// packages the built page contains (the runtime dependencies and theirs, from the lock file and
// node_modules). The page build embeds the data; a missing licence file fails the build.
// Usage: node scripts/licenses.mjs [output.txt]   (the notices as text; standard output without a file)
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = join(dirname(fileURLToPath(import.meta.url)), '..');

export function runtimePackages() {
  const lock = JSON.parse(readFileSync(join(webDir, 'package-lock.json'), 'utf8'));
  return Object.entries(lock.packages)
    .filter(([path, info]) => path.startsWith('node_modules/') && !info.dev && !info.optional)
    .map(([path, info]) => ({
      path,
      name: path.slice(path.lastIndexOf('node_modules/') + 13),
      version: info.version,
      license: info.license ?? 'UNKNOWN',
    }))
    .filter((p, i, all) => all.findIndex((q) => q.name === p.name && q.version === p.version) === i)
    .sort((a, b) => a.name.localeCompare(b.name) || a.version.localeCompare(b.version));
}

function licenceText(pkgPath) {
  const dir = join(webDir, pkgPath);
  if (!existsSync(dir)) return '';
  const file = readdirSync(dir).find((f) => /^(licen[cs]e|copying)(\.|$)/i.test(f));
  return file ? readFileSync(join(dir, file), 'utf8').trim() : '';
}

function packageJson(pkgPath) {
  try {
    return JSON.parse(readFileSync(join(webDir, pkgPath, 'package.json'), 'utf8'));
  } catch {
    return {};
  }
}

function publisherOf(pkg) {
  const author = pkg.author;
  if (typeof author === 'string') return author.replace(/\s*[<(].*$/, '');
  if (author && typeof author.name === 'string') return author.name;
  return '';
}

function repositoryOf(pkg) {
  const repo = typeof pkg.repository === 'string' ? pkg.repository : pkg.repository?.url;
  if (typeof repo !== 'string') return '';
  return repo
    .replace(/^git\+/, '')
    .replace(/^git:\/\//, 'https://')
    .replace(/\.git$/, '')
    .replace(/^github:/, 'https://github.com/')
    .replace(/^([\w.-]+\/[\w.-]+)$/, 'https://github.com/$1');
}

/**
 * The notice data the page shows: every distinct licence text once in `texts`, the entries pointing
 * at theirs by index (-1: none found). Throws when a native library's licence file is missing.
 */
export function noticeData() {
  const texts = [];
  const textIndex = (text) => {
    if (!text) return -1;
    const at = texts.indexOf(text);
    if (at >= 0) return at;
    texts.push(text);
    return texts.length - 1;
  };
  const native = JSON.parse(readFileSync(join(webDir, 'notices/native-libraries.json'), 'utf8'));
  const nativeEntry = ({ licenseFile, ...entry }) => {
    if (!existsSync(licenseFile)) throw new Error(`licence file missing for ${entry.name}: ${licenseFile}`);
    return { ...entry, text: textIndex(readFileSync(licenseFile, 'utf8').trim()) };
  };
  const sdks = native.sdks.map(nativeEntry);
  const backend = native.backend.map(nativeEntry);
  const frontend = runtimePackages().map((p) => {
    const pkg = packageJson(p.path);
    return {
      name: p.name,
      version: p.version,
      license: p.license,
      publisher: publisherOf(pkg),
      repository: repositoryOf(pkg),
      text: textIndex(licenceText(p.path)),
    };
  });
  return { core: [], sdks, backend, frontend, texts };
}

export function notices() {
  const data = noticeData();
  const block = (title, text) => [title, text >= 0 ? data.texts[text] : ''].filter(Boolean).join('\n\n');
  return (
    [
      ...data.sdks.map((l) => block(`${l.name} (${l.license})`, l.text)),
      ...data.backend.map((l) => block(`${l.name} (${l.license}; ${l.usedIn})`, l.text)),
      ...data.frontend.map((p) => block(`${p.name} ${p.version} (${p.license})`, p.text)),
    ].join('\n\n' + '-'.repeat(72) + '\n\n') + '\n'
  );
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = notices();
  if (process.argv[2]) writeFileSync(process.argv[2], out);
  else process.stdout.write(out);
}
