// The page's controls against the real plug-in through cv9-bridge: drags on a tone fader, a patch
// knob, an effect knob and a selector reach the plug-in; the values survive closing and reopening the
// editor; MIDI learn through the markers; the effect-only editor's slot knob; the patch library
// (save, search, load, tag) through the preset browser; the MKS-80 exchange with a simulated unit
// (its bank imported into the library and loaded from there, the current sound and a bulk-dump file sent).

import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import type { Locator } from 'playwright-core';
import { screenshot } from '../browser/harness';
import { parseModuleId } from '../../src/params/moduleId';
import { type BridgeSession, describeBridge, kRepoRoot } from './bridgeHarness';

const control = (s: BridgeSession, id: string) => s.page.locator(`[data-control-id="${id}"]`);

async function valueNow(c: Locator): Promise<number> {
  return Number(await c.getAttribute('aria-valuenow'));
}

/** Drags a slider control vertically by `dy` pixels (up is negative) as one gesture. */
async function drag(s: BridgeSession, c: Locator, dy: number): Promise<void> {
  const box = (await c.boundingBox())!;
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await s.page.mouse.move(x, y);
  await s.page.mouse.down();
  await s.page.mouse.move(x, y + dy / 2, { steps: 4 });
  await s.page.mouse.move(x, y + dy, { steps: 4 });
  await s.page.mouse.up();
}

/** The plug-in's normalized value of a control, after the gesture on it has ended. */
async function pluginValue(s: BridgeSession, id: string): Promise<number> {
  const paramIdx = parseModuleId(id);
  if (paramIdx === null) throw new Error(`no parameter for ${id}`);
  return (await s.ask({ kind: 'get', paramIdx }, 'value')).normalized as number;
}

/** Every slider of the page with the plug-in's value beside the page's. */
async function compareSliders(s: BridgeSession): Promise<{ id: string; page: number; plugin: number }[]> {
  const out: { id: string; page: number; plugin: number }[] = [];
  for (const c of await s.page.locator('[role="slider"][data-control-id]').all()) {
    const id = (await c.getAttribute('data-control-id'))!;
    if (!id.startsWith('param:')) continue;
    out.push({ id, page: await valueNow(c), plugin: await pluginValue(s, id) });
  }
  return out;
}

/** The System Exclusive messages among the bytes, each from F0 to F7. */
function sysexMessages(bytes: Buffer): Buffer[] {
  const out: Buffer[] = [];
  for (let start = bytes.indexOf(0xf0); start >= 0; start = bytes.indexOf(0xf0, start + 1)) {
    const end = bytes.indexOf(0xf7, start);
    if (end < 0) break;
    out.push(bytes.subarray(start, end + 1));
    start = end;
  }
  return out;
}

describeBridge('page controls through cv9-bridge', (open) => {
  it('drags a tone fader, a patch knob, an effect knob and a selector into the plug-in', async () => {
    const s = await open();
    const { page } = s;

    for (const [id, dy] of [
      ['param:upper:vcf.cutoff', -40],
      ['param:master-tune', 30],
    ] as const) {
      const c = control(s, id);
      const before = await valueNow(c);
      const mark = s.mark();
      await drag(s, c, dy);
      const idx = parseModuleId(id)!;
      await s.waitFor((l) => l.what === 'host-edit' && l.edit === 'end' && l.paramIdx === idx, mark);
      const after = await valueNow(c);
      expect(after, id).not.toBeCloseTo(before, 3);
      expect(await pluginValue(s, id), id).toBeCloseTo(after, 6);
    }

    // The slot's type through its menu, then the Tone knob of the Delay.
    await control(s, 'effect:slot0:type').click();
    await page.getByRole('menu').getByRole('menuitem', { name: 'Delay', exact: true }).click();
    await expect.poll(() => pluginValue(s, 'effect:slot0:type')).toBeCloseTo(4 / 15, 9);
    const tone = control(s, 'effect:slot0:p5');
    await expect.poll(() => tone.getAttribute('aria-valuetext')).toBe('8003 Hz');
    await drag(s, tone, 30);
    await expect.poll(() => pluginValue(s, 'effect:slot0:p5')).toBeCloseTo(await valueNow(tone), 6);
    expect(await valueNow(tone)).toBeLessThan(0.77);

    // A selector: the upper VCO-1 wave's last choice.
    const wave = control(s, 'param:upper:vco-1.wave');
    await wave.getByRole('radio').last().click();
    await expect.poll(() => pluginValue(s, 'param:upper:vco-1.wave')).toBeCloseTo(1, 9);

    await s.finish();
  });

  it('shows the plug-in values after automation and reopening the editor', async () => {
    const s = await open();
    const { page } = s;
    const sliders = (await compareSliders(s)).map((c) => c.id);
    const chosen = sliders.filter((_, i) => i % Math.max(1, Math.floor(sliders.length / 20)) === 0).slice(0, 20);
    expect(chosen).toHaveLength(20);
    chosen.forEach((id, i) => s.send({ kind: 'automate', paramIdx: parseModuleId(id), normalized: (i + 1) / 23 }));
    const last = parseModuleId(chosen[19])!;
    await expect
      .poll(async () => (await s.ask({ kind: 'get', paramIdx: last }, 'value')).normalized)
      .toBeCloseTo(20 / 23, 9);

    // Reopening loads the page anew: the mark set on this one is gone once it has.
    await page.evaluate(() => ((window as unknown as { __before?: boolean }).__before = true));
    s.send({ kind: 'close-editor' });
    await expect.poll(async () => (await s.ask({ kind: 'editor' })).editorWidth).toBeGreaterThan(0);
    // A new view says it is ready, as the web view does, and the plug-in loads the page into it.
    const mark = s.mark();
    s.send({ kind: 'open-editor' });
    await s.waitFor((l) => l.kind === 'devtools', mark);
    s.send({ kind: 'ready' });
    await expect
      .poll(() => page.evaluate(() => (window as unknown as { __before?: boolean }).__before ?? false))
      .toBe(false);
    await page.getByTestId('instrument-editor').waitFor();
    await expect.poll(() => control(s, chosen[19]).getAttribute('aria-valuenow')).not.toBeNull();

    for (const { id, page: shown, plugin } of await compareSliders(s)) {
      if (Math.abs(shown - plugin) <= 1e-6) continue;
      // On a flat stretch of a table the page takes the stretch's start: the plain values agree.
      const paramIdx = parseModuleId(id)!;
      const at = await s.ask({ kind: 'get', paramIdx }, 'value');
      const readout = await control(s, id).getAttribute('aria-valuetext');
      expect(readout, `${id}: page ${shown}, plug-in ${plugin}`).toBe(at.display.trim());
    }
    await screenshot(page, 'bridge-reopened');
    await s.finish();
  });

  it('learns controllers through the markers', async () => {
    const s = await open();
    const { page } = s;
    await page.getByTestId('cc-learn-button').click();
    await page.getByTestId('midi-learn-toolbar').waitFor();

    const cutoffMarker = page.locator('[data-testid="learn-marker"][data-for="param:upper:vcf.cutoff"]');
    await cutoffMarker.click();
    s.send({ kind: 'midi', bytes: [0xb0, 74, 10] });
    await expect.poll(() => cutoffMarker.innerText()).toContain('74');

    // The second shown knob of a Free-mode Delay: slot value p2, target 119.
    s.send({ kind: 'automate', paramIdx: parseModuleId('effect:slot0:type'), normalized: 4 / 15 });
    s.send({ kind: 'automate', paramIdx: parseModuleId('effect:slot0:p0'), normalized: 1 });
    const delayMarker = page.locator('[data-testid="learn-marker"][data-for="effect:slot0:p2"]');
    await delayMarker.waitFor();
    expect(await delayMarker.getAttribute('data-learn-target')).toBe('119');
    await delayMarker.click();
    s.send({ kind: 'midi', bytes: [0xb0, 20, 10] });
    await expect.poll(() => delayMarker.innerText()).toContain('20');

    await page.getByTestId('midi-learn-toolbar').getByRole('button', { name: 'CLOSE' }).click();
    await expect.poll(() => page.getByTestId('learn-marker').count()).toBe(0);

    // In the default knob mode (scaling) a controller's first message only records where it is.
    s.send({ kind: 'midi', bytes: [0xb0, 74, 100] });
    s.send({ kind: 'midi', bytes: [0xb0, 74, 127] });
    await expect.poll(() => pluginValue(s, 'param:upper:vcf.cutoff')).toBeCloseTo(1, 9);
    await expect.poll(() => valueNow(control(s, 'param:upper:vcf.cutoff'))).toBeCloseTo(1, 6);

    s.send({ kind: 'midi', bytes: [0xb0, 20, 64] });
    s.send({ kind: 'midi', bytes: [0xb0, 20, 0] });
    await expect.poll(() => pluginValue(s, 'effect:slot0:p2')).toBeCloseTo(0, 9);
    await expect.poll(() => valueNow(control(s, 'effect:slot0:p2'))).toBeCloseTo(0, 6);
    await s.finish();
  });

  it('drives a slot knob of the effect-only editor', async () => {
    const s = await open({ fx: true });
    const { page } = s;
    await control(s, 'effect:slot0:type').click();
    await page.getByRole('menu').getByRole('menuitem', { name: 'Delay', exact: true }).click();
    const mix = control(s, 'effect:slot0:p7');
    await mix.waitFor();
    await drag(s, mix, -30);
    await expect.poll(() => pluginValue(s, 'effect:slot0:p7')).toBeCloseTo(await valueNow(mix), 6);
    expect(await valueNow(mix)).toBeGreaterThan(0.31);
    await s.finish();
  });

  it('saves a patch, finds it with the search, loads it back and tags it (patch library)', async () => {
    const s = await open();
    const { page } = s;
    const cutoff = 'param:upper:vcf.cutoff';
    const cutoffIdx = parseModuleId(cutoff)!;
    const library = join(s.root, 'documents', 'Corvel-9');
    const file = join(library, 'Bridge Test', 'Zircon Lead.cvp');
    const path = 'Bridge Test/Zircon Lead.cvp';

    // Save: the plug-in asks its save dialog (answered here) and writes the current sound.
    s.send({ kind: 'automate', paramIdx: cutoffIdx, normalized: 0.3 });
    await expect.poll(() => pluginValue(s, cutoff)).toBeCloseTo(0.3, 9);
    s.send({ kind: 'dialog-answer', path: file });
    const mark = s.mark();
    await page.getByTestId('save-patch').click();
    const dialog = await s.waitFor((l) => l.what === 'dialog', mark);
    expect(dialog).toMatchObject({ save: true, folder: library });
    await expect.poll(() => page.getByTestId('patch-name').innerText()).toBe('Zircon Lead');
    const saved = JSON.parse(readFileSync(file, 'utf8'));
    expect(saved).toMatchObject({ format: 'com.corvel9.patch', kind: 'patch' });

    // The sound moves on; the browser finds the saved patch by a word of its name and loads it back.
    s.send({ kind: 'automate', paramIdx: cutoffIdx, normalized: 0.9 });
    await expect.poll(() => valueNow(control(s, cutoff))).toBeCloseTo(0.9, 6);
    await page.getByTestId('preset-browser-button').click();
    const browser = page.getByTestId('preset-browser');
    await browser.waitFor();
    await page.getByTestId('preset-search').fill('zircon');
    const rows = browser.getByTestId('preset-row');
    await expect.poll(async () => rows.evaluateAll((r) => r.map((e) => e.getAttribute('data-path')))).toEqual([path]);
    await rows.first().click();
    await expect.poll(() => pluginValue(s, cutoff)).toBeCloseTo(0.3, 9);
    await expect.poll(() => valueNow(control(s, cutoff))).toBeCloseTo(0.3, 6);

    // A tag from the row's menu is written into the file and shown in the row.
    await rows.first().click({ button: 'right' });
    await page.getByRole('menu').getByRole('menuitem', { name: 'Bass' }).click();
    await expect.poll(() => JSON.parse(readFileSync(file, 'utf8')).meta?.tags).toEqual(['Bass']);
    await page.keyboard.press('Escape');
    await page.getByTestId('tag-edit-toggle').click();
    await expect.poll(() => rows.first().locator('.preset-row-tags').innerText()).toBe('Bass');

    // Closing keeps the loaded patch.
    await page.getByTestId('browser-close').click();
    await expect.poll(() => browser.count()).toBe(0);
    await expect.poll(() => page.getByTestId('patch-name').innerText()).toBe('Zircon Lead');
    expect(await pluginValue(s, cutoff)).toBeCloseTo(0.3, 9);
    await s.finish();
  });

  it('selects the MKS-80 ports, imports its bank into the library, loads a patch of it and sends sound and bank back', async () => {
    // The unit holds the shared 16-DAT bank (63 patches, the first named "12"); the same bank as a
    // MIDI file (the unit's own dump: WSF, then the DATs) is what goes back to it at the end.
    const vectors = JSON.parse(readFileSync(join(kRepoRoot, 'tests/vectors/mks80-dumps.json'), 'utf8'));
    const bytesOf = (hex: string) => Buffer.from(hex.split(' ').map((h) => parseInt(h, 16)));
    const bankDir = mkdtempSync(join(tmpdir(), 'cv9-mks80-'));
    const bank = join(bankDir, 'bank.syx');
    const bankMid = join(bankDir, 'bank.mid');
    const record = join(bankDir, 'received.syx');
    writeFileSync(bank, bytesOf(vectors.dumps[0].hex));
    writeFileSync(bankMid, bytesOf(vectors.dumps[0].backupSmfHex));
    const s = await open({ args: ['--simulated-mks80', bank, '--simulated-mks80-record', record] });
    const { page } = s;
    const dialog = page.getByRole('dialog');
    const menu = async (button: string, item: string | RegExp) => {
      await page.getByTestId(button).click();
      await page.getByRole('menuitem', { name: item }).click();
    };

    // The unit's MIDI OUT is our input, its MIDI IN our output.
    await menu('midi-port-button', /^In/);
    await page.getByRole('menuitem', { name: 'MKS-80 Out' }).click();
    await menu('midi-port-button', /^Out/);
    await page.getByRole('menuitem', { name: 'MKS-80 In' }).click();
    await page.getByTestId('midi-port-button').click();
    await expect.poll(() => page.getByRole('menu').innerText()).toMatch(/In\s+MKS-80 Out\s+Out\s+MKS-80 In/);
    await page.keyboard.press('Escape');

    // Import > From the MKS-80: the unit sends its bank; the patches go into a library folder.
    let mark = s.mark();
    await menu('sysex-import', 'From the MKS-80…');
    await s.waitFor((l) => l.kind === 'mks80' && l.line.startsWith('rx RQF unit=0'), mark, 60000);
    await expect.poll(() => dialog.innerText(), { timeout: 60000 }).toContain('Received 16 DAT messages');
    const folder = join(s.root, 'documents', 'Corvel-9', 'MKS Unit Bank');
    s.send({ kind: 'dialog-answer', path: folder });
    await page.getByRole('button', { name: 'Patch files (.cvp)' }).click();
    await expect.poll(() => dialog.innerText(), { timeout: 60000 }).toContain('Wrote 63 patches.');
    expect(s.lines.filter((l) => l.kind === 'mks80' && l.line.startsWith('tx DAT unit=0'))).toHaveLength(16);
    const files = readdirSync(folder).filter((f) => f.endsWith('.cvp'));
    expect(files).toHaveLength(63);
    expect(JSON.parse(readFileSync(join(folder, '12.cvp'), 'utf8'))).toMatchObject({ format: 'com.corvel9.patch' });
    await dialog.getByRole('button').last().click();
    // The library the page lists has them too.
    await page.getByTestId('preset-browser-button').click();
    await page.getByTestId('preset-search').fill('unit bank');
    await expect.poll(() => page.getByTestId('browser-count').innerText()).toMatch(/^63 \//);

    // One written patch loads: its name in the patch bar, its tones' cutoffs in the plug-in.
    const doc = JSON.parse(readFileSync(join(folder, '12.cvp'), 'utf8'));
    const written = [
      ['param:upper:vcf.cutoff', doc.patch.toneA.params['vcf.cutoff']],
      ['param:lower:vcf.cutoff', doc.patch.toneB.params['vcf.cutoff']],
    ] as const;
    for (const [id, v] of written) expect(await pluginValue(s, id), id).not.toBeCloseTo(v, 3);
    await page.locator('[data-testid="preset-row"][data-path="MKS Unit Bank/12.cvp"]').click();
    await expect.poll(() => page.getByTestId('patch-name').innerText()).toBe('12');
    for (const [id, v] of written) await expect.poll(() => pluginValue(s, id), { message: id }).toBeCloseTo(v, 6);
    await page.getByTestId('browser-close').click();

    // Dump > the current patch: the unit receives the whole sound, patch groups then tone groups.
    mark = s.mark();
    await menu('sysex-dump', 'Send the current patch');
    const received = () => s.lines.slice(mark).filter((l) => l.kind === 'mks80' && l.line.startsWith('rx'));
    await expect.poll(() => received().length, { timeout: 60000 }).toBe(5);
    expect(received().map((l) => l.line)).toEqual([
      'rx PGR unit=0 len=11',
      'rx APR unit=0 len=23',
      'rx APR unit=0 len=23',
      'rx APR unit=0 len=56',
      'rx APR unit=0 len=56',
    ]);
    await dialog.waitFor({ state: 'detached' });

    // Dump > a bulk-dump file: the page reads the bank's MIDI file, then waits until a load on the
    // unit's panel asks for it; the unit takes one DAT per acknowledgement, then the EOF.
    s.send({ kind: 'dialog-answer', path: bankMid });
    await menu('sysex-dump', 'Send a bulk dump file…');
    await expect.poll(() => dialog.innerText()).toContain('Prepare the MKS-80');
    await dialog.getByRole('button', { name: 'Continue' }).click();
    await expect.poll(() => dialog.innerText(), { timeout: 60000 }).toContain('Waiting for the MKS-80');
    mark = s.mark();
    s.send({ kind: 'mks80-load' });
    await s.waitFor((l) => l.kind === 'mks80' && l.line === 'transfer complete', mark, 60000);
    await expect.poll(() => dialog.innerText(), { timeout: 60000 }).toContain('Bulk dump sent');
    const unit = s.lines.slice(mark).filter((l) => l.kind === 'mks80');
    expect(unit.filter((l) => l.line.startsWith('fault'))).toEqual([]);
    expect(unit.filter((l) => l.line.startsWith('rx DAT unit=0'))).toHaveLength(16);
    await s.finish();

    // What the unit received from the file, byte for byte: the bank's 16 DATs in order.
    const dats = (bytes: Buffer) => sysexMessages(bytes).filter((m) => m[2] === 0x42);
    const sent = dats(readFileSync(record));
    expect(sent).toHaveLength(16);
    expect(sent).toEqual(dats(readFileSync(bank)));
    rmSync(bankDir, { recursive: true, force: true });
  }, 180000);
});
