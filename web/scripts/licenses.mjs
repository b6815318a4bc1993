// Lists the licences of the packages the built page contains (the runtime dependencies and theirs),
// with each package's licence text, for the product's third-party notices.
// Usage: node scripts/licenses.mjs [output.txt]   (standard output without a file)
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const webDir = join(dirname(fileURLToPath(import.meta.url)), '..');

export function runtimePackages() {
  const lock = JSON.parse(readFileSync(join(webDir, 'package-lock.json'), 'utf8'));
  return Object.entries(lock.packages)
    .filter(([path, info]) => path.startsWith('node_modules/') && !info.dev && !info.optional)
    .map(([path, info]) => ({ path, name: path.slice(path.lastIndexOf('node_modules/') + 13), version: info.version, license: info.license ?? 'UNKNOWN' }))
    .filter((p, i, all) => all.findIndex((q) => q.name === p.name && q.version === p.version) === i)
    .sort((a, b) => a.name.localeCompare(b.name) || a.version.localeCompare(b.version));
}

function licenceText(pkgPath) {
  const dir = join(webDir, pkgPath);
  if (!existsSync(dir)) return '';
  const file = readdirSync(dir).find((f) => /^(licen[cs]e|copying)(\.|$)/i.test(f));
  return file ? readFileSync(join(dir, file), 'utf8').trim() : '';
}

export function notices() {
  return runtimePackages()
    .map((p) => [`${p.name} ${p.version} (${p.license})`, licenceText(p.path)].filter(Boolean).join('\n\n'))
    .join('\n\n' + '-'.repeat(72) + '\n\n') + '\n';
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = notices();
  if (process.argv[2]) writeFileSync(process.argv[2], out);
  else process.stdout.write(out);
}
