// The MKS-80 transfers of the SYSEX panel with the fake host: every flow with its replies and dialogs.

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { datMessage, datSmf } from '../../src/mks/dumpWriters';
import { buildPatchDocument } from '../../src/mks/patchDocument';
import { launchBrowser, type TestPage } from './harness';
import { openEditor, Tag } from './initialPush';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

const vectors = JSON.parse(readFileSync(join(__dirname, '../../../tests/vectors/mks80-dumps.json'), 'utf8'));
const bank = Buffer.from(vectors.dumps[0].hex.split(' ').map((h: string) => parseInt(h, 16)));
const b64 = (b: Uint8Array) => Buffer.from(b).toString('base64');

async function actionsSince(p: TestPage, from: number): Promise<Record<string, unknown>[]> {
  return (await p.samfui(Tag.PresetAction))
    .slice(from)
    .map((m) => JSON.parse(m.text))
    .filter((a) => a.operation !== 'setBrowserState');
}
async function nextAction(p: TestPage, from: number, operation: string): Promise<Record<string, unknown>> {
  for (let i = 0; i < 200; i++) {
    const found = (await actionsSince(p, from)).find((a) => a.operation === operation);
    if (found) return found;
    await p.page.waitForTimeout(20);
  }
  throw new Error(`no ${operation}`);
}
const count = async (p: TestPage) => (await p.samfui(Tag.PresetAction)).length;
const reply = (p: TestPage, r: object) => p.samfd(Tag.PresetActionResult, JSON.stringify(r));

async function menu(page: Page, button: string, item: string): Promise<void> {
  await page.getByTestId(button).click();
  await page.getByRole('menuitem', { name: item }).click();
}

async function dialogText(page: Page): Promise<string> {
  const d = page.getByRole('dialog');
  await d.waitFor();
  return (await d.textContent()) ?? '';
}

async function closeDialog(page: Page): Promise<void> {
  await page.getByRole('dialog').getByRole('button').last().click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
}

describe('MKS-80 transfers', () => {
  it('imports a dump file and a received dump, saves a received dump, and reports errors', async () => {
    const p = await openEditor(browser);
    const { page } = p;

    // Import > From a file: the dump decodes into 63 patches from "12", "22" the ninth.
    let from = await count(p);
    await menu(page, 'sysex-import', 'From a file…');
    expect(await nextAction(p, from, 'importMksDump')).toEqual({ operation: 'importMksDump' });
    await reply(p, {
      operation: 'importMksDump',
      status: 'ok',
      data: b64(bank),
      patchFolderPath: '/lib/MKS',
      sourceName: 'bank',
    });
    const done = (await nextAction(p, from, 'bulkImportComplete')) as {
      patchFolderPath: string;
      sourceName: string;
      patches: {
        name: string;
        document: { format: string; formatVersion: number; patch: Record<string, Record<string, unknown>> };
      }[];
    };
    expect(done.patchFolderPath).toBe('/lib/MKS');
    expect(done.sourceName).toBe('bank');
    expect(done.patches).toHaveLength(63);
    expect([done.patches[0].name, done.patches[8].name]).toEqual(['12', '22']);
    const doc = done.patches[8].document;
    expect([doc.format, doc.formatVersion]).toEqual(['com.corvel9.patch', 1]);
    expect(doc.patch.params['patch.splitPoint']).toBeCloseTo(39 / 87, 12);
    expect((doc.patch.toneA as { params: Record<string, number> }).params['vcf.cutoff']).toBeCloseTo(0.4, 12);
    from = await count(p);
    await reply(p, { operation: 'bulkImportComplete', status: 'ok', patchesWritten: 63, patchDir: '/lib/MKS' });
    expect(await dialogText(page)).toContain('Wrote 63 patches.');
    expect(await nextAction(p, from, 'refreshLibrary')).toEqual({ operation: 'refreshLibrary' });
    await closeDialog(page);

    // Some patches not written: how many, and the first reason; none written: the reason alone.
    await reply(p, {
      operation: 'bulkImportComplete',
      status: 'ok',
      patchesWritten: 17,
      patchesFailed: 4,
      firstError: 'Failed to write file: /lib/MKS/12.cvp (No space left on device)',
      patchDir: '/lib/MKS',
    });
    expect(await dialogText(page)).toContain('Wrote 17 patches; 4 could not be written.');
    expect(await dialogText(page)).toContain('First error: Failed to write file: /lib/MKS/12.cvp (No space left');
    await closeDialog(page);
    await reply(p, {
      operation: 'bulkImportComplete',
      status: 'error',
      message: 'Failed to write file: /lib/MKS/12.cvp (Read-only file system)',
      patchesWritten: 0,
      patchesFailed: 63,
      patchDir: '/lib/MKS',
    });
    expect(await dialogText(page)).toContain('Import failed');
    expect(await dialogText(page)).toContain('(Read-only file system)');
    await closeDialog(page);

    // A file without a bulk dump says why.
    await reply(p, {
      operation: 'importMksDump',
      status: 'ok',
      data: b64(Buffer.from([0xf0, 0x41, 0x36, 0, 0x20, 0x20, 1, 0, 0, 0xf7])),
      patchFolderPath: '/x',
    });
    expect(await dialogText(page)).toContain('single-parameter');
    await closeDialog(page);

    // Import > From the MKS-80: a waiting dialog until the dump is announced, then the choice.
    from = await count(p);
    await menu(page, 'sysex-import', 'From the MKS-80…');
    expect(await nextAction(p, from, 'requestMksBulkDump')).toEqual({ operation: 'requestMksBulkDump' });
    expect(await dialogText(page)).toContain('Waiting');
    await reply(p, { operation: 'mksBulkDumpAvailable', status: 'ok', datMessages: 16 });
    expect(await dialogText(page)).toContain('Received 16 DAT messages');
    await page.getByRole('button', { name: 'MIDI file (.mid)' }).click();
    expect(await nextAction(p, from, 'mksBulkDumpFormatChoice')).toEqual({
      operation: 'mksBulkDumpFormatChoice',
      choice: 'mid',
    });
    await reply(p, {
      operation: 'mksBulkDumpFormatChoice',
      status: 'ok',
      filePath: '/x/MKS-80-Backup.mid',
      datMessages: 16,
    });
    expect(await dialogText(page)).toContain('/x/MKS-80-Backup.mid');
    await closeDialog(page);

    // A unit that does not answer, one that refuses (its memory protect on), one that gave up after a
    // damaged message, and a request that never left: the page's own texts.
    for (const [message, shown] of [
      ['Timed out waiting for MKS-80 response (5s)', 'stopped answering'],
      ['MKS-80 refused the transfer; check its memory protect and MIDI settings', 'memory protect is off'],
      [
        'MKS-80 discontinued the transfer after a damaged message; check the MIDI cables and MIDI settings',
        'discontinued the transfer after a damaged message. Check the MIDI cables',
      ],
      [
        "Could not send to the MKS-80: its MIDI port 'Unit:midi_in' is not connected",
        "Nothing was sent to the MKS-80: its MIDI port 'Unit:midi_in' is not connected.",
      ],
    ]) {
      await menu(page, 'sysex-import', 'From the MKS-80…');
      await reply(p, { operation: 'requestMksBulkDump', status: 'error', message });
      await page.getByRole('dialog').getByText(shown).waitFor();
      expect(await page.getByRole('dialog').count()).toBe(1); // the waiting dialog is gone
      await closeDialog(page);
    }
    expect(p.errors).toEqual([]);
    await p.close();
  });

  it('shows nothing for what answers after Cancel, and asks for the ports when none is chosen', async () => {
    const p = await openEditor(browser);
    const { page } = p;
    const timedOut = { operation: 'requestMksBulkDump', status: 'error', message: 'Timed out (5s)' };
    const cancel = () => page.getByRole('dialog').getByRole('button', { name: 'Cancel' }).click();

    // No input port: the waiting dialog says to choose the ports. Cancel, then the unit's time-out.
    await menu(page, 'sysex-import', 'From the MKS-80…');
    expect(await dialogText(page)).toContain('Choose the MIDI ports the MKS-80 is connected to first.');
    await cancel();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    await reply(p, timedOut);
    await page.waitForTimeout(200);
    expect(await page.getByRole('dialog').count()).toBe(0);
    expect(p.console.some((l) => l.includes('requestMksBulkDump after Cancel'))).toBe(true);

    // A new request after a cancel works: its time-out is shown.
    await p.samfd(
      Tag.MidiPortList,
      JSON.stringify({ inputs: ['A'], outputs: ['B'], selectedIn: 'A', selectedOut: 'B' }),
    );
    await menu(page, 'sysex-import', 'From the MKS-80…');
    expect(await dialogText(page)).not.toContain('Choose the MIDI ports');
    await reply(p, timedOut);
    await page.getByRole('dialog').getByText('stopped answering').waitFor();
    await closeDialog(page);

    // A dump that arrives after Cancel is declined without a question; the next one is asked about.
    let from = await count(p);
    await menu(page, 'sysex-import', 'From the MKS-80…');
    await cancel();
    await reply(p, { operation: 'mksBulkDumpAvailable', status: 'ok', datMessages: 16 });
    expect(await nextAction(p, from, 'mksBulkDumpFormatChoice')).toEqual({
      operation: 'mksBulkDumpFormatChoice',
      choice: 'cancel',
    });
    expect(await page.getByRole('dialog').count()).toBe(0);
    from = await count(p);
    await menu(page, 'sysex-import', 'From the MKS-80…');
    await reply(p, { operation: 'mksBulkDumpAvailable', status: 'ok', datMessages: 16 });
    expect(await dialogText(page)).toContain('Received 16 DAT messages');
    await closeDialog(page);

    // Sending a file: Cancel sends "dumpMidFileCancel"; the unit's late answer shows nothing.
    from = await count(p);
    const dat = datMessage(0, new Uint8Array(248).fill(1));
    await reply(p, { operation: 'loadMksMidForDump', status: 'ok', data: b64(datSmf([dat])), sourceName: 'one.mid' });
    await nextAction(p, from, 'dumpMidFileStart');
    await cancel();
    await nextAction(p, from, 'dumpMidFileCancel');
    await reply(p, { operation: 'dumpMidFileStart', status: 'error', message: 'Timed out' });
    await page.waitForTimeout(200);
    expect(await page.getByRole('dialog').count()).toBe(0);
    expect(p.errors).toEqual([]);
    await p.close();
  });

  it('sends a dump file (asking first about wrong checksums), the current patch, and a bank', async () => {
    const p = await openEditor(browser);
    const { page } = p;

    // Enter on a focused Cancel is Cancel; Enter on the dialog itself continues.
    let from = await count(p);
    await menu(page, 'sysex-dump', 'Send a bulk dump file…');
    await page.getByRole('dialog').getByRole('button', { name: 'Cancel' }).focus();
    await page.keyboard.press('Enter');
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    expect(await actionsSince(p, from)).toEqual([]);
    await menu(page, 'sysex-dump', 'Send a bulk dump file…');
    await page.getByRole('dialog').waitFor();
    await page.getByRole('dialog').focus();
    await page.keyboard.press('Enter');
    expect(await nextAction(p, from, 'loadMksMidForDump')).toEqual({ operation: 'loadMksMidForDump' });

    // A one-DAT file of unit 3 goes out unchanged, then the waiting dialog until the unit is done.
    const dat = datMessage(3, new Uint8Array(248).fill(9));
    await reply(p, { operation: 'loadMksMidForDump', status: 'ok', data: b64(datSmf([dat])), sourceName: 'one.mid' });
    const start = await nextAction(p, from, 'dumpMidFileStart');
    expect(start).toEqual({
      operation: 'dumpMidFileStart',
      data: b64(Uint8Array.from([0xf0, ...dat])),
      datCount: 1,
      sourceName: 'one.mid',
    });
    expect(await dialogText(page)).toContain('Waiting for the MKS-80');
    expect(await dialogText(page)).toContain('Start the bulk dump load on the MKS-80 now');
    await reply(p, { operation: 'dumpMidFileStart', status: 'ok', datMessages: 1 });
    expect(await dialogText(page)).toContain('Sent 1 DAT');
    await closeDialog(page);

    // A damaged file: asked first; Cancel sends nothing.
    const damaged = Buffer.from(bank);
    damaged[20] ^= 1;
    from = await count(p);
    await reply(p, { operation: 'loadMksMidForDump', status: 'ok', data: b64(damaged), sourceName: 'bad.syx' });
    expect(await dialogText(page)).toContain('1 of the 16 DAT messages');
    await page.getByRole('dialog').getByRole('button', { name: 'Cancel' }).click();
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    expect(await actionsSince(p, from)).toEqual([]);

    // Export the current patch: one DAT in the page's MIDI file.
    from = await count(p);
    await menu(page, 'sysex-export', 'Current patch as a MIDI file…');
    const exported = await nextAction(p, from, 'exportCurrentAsMid');
    expect(exported.defaultName).toBe('Init');
    expect(Buffer.from(String(exported.data), 'base64')).toHaveLength(284);
    await reply(p, { operation: 'exportCurrentAsMid', status: 'ok', filePath: '/x/Init.mid' });
    expect(await dialogText(page)).toContain('/x/Init.mid');
    await closeDialog(page);

    // Dump > the current patch: only an error is shown.
    await menu(page, 'sysex-dump', 'Send the current patch');
    await reply(p, { operation: 'dumpCurrentToMidi', status: 'error', message: 'No MIDI output' });
    expect(await dialogText(page)).toContain('No MIDI output');
    await closeDialog(page);
    await menu(page, 'sysex-dump', 'Send the current patch');
    await reply(p, {
      operation: 'dumpCurrentToMidi',
      status: 'error',
      message: "Could not send to the MKS-80: sending on MIDI port 'Unit:midi_in' failed",
    });
    expect(await dialogText(page)).toContain(
      "Nothing was sent to the MKS-80: sending on MIDI port 'Unit:midi_in' failed.",
    );
    await closeDialog(page);

    // The Bank Builder: 32 rows and 32 placeholders; Create asks for Init and writes the bank.
    from = await count(p);
    await menu(page, 'sysex-export', 'Bank Builder…');
    await page.getByTestId('bank-create').waitFor();
    expect(await page.getByTestId('bank-row').count()).toBe(32);
    expect(await page.getByRole('dialog').textContent()).toContain('48');
    await page.getByTestId('bank-create').click();
    expect(await nextAction(p, from, 'readPatchDocuments')).toEqual({
      operation: 'readPatchDocuments',
      paths: ['builtin:init'],
    });
    const init = buildPatchDocument({}, {}, {});
    await reply(p, {
      operation: 'readPatchDocuments',
      status: 'ok',
      documents: [{ path: 'builtin:init', document: init }],
    });
    const built = await nextAction(p, from, 'exportCurrentAsMid');
    expect(built.defaultName).toBe('MKS-80 Bank');
    expect(Buffer.from(String(built.data), 'base64')).toHaveLength(4154);
    await page.getByTestId('bank-create').waitFor({ state: 'detached' });
    expect(p.errors).toEqual([]);
    await p.close();
  });
});
