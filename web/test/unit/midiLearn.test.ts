// MIDI learn and ports: the request each action sends and its local effect, the states and results
// the page accepts, and the learn targets of controls.

import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { MsgTag } from '../../src/bridge/msgTags';
import { assignableCc } from '../../src/learn/CcEditor';
import { learnTargetOf } from '../../src/learn/learnTargets';
import { useMidiLearnStore, useMidiPortStore } from '../../src/stores/midiStores';
import { installFakeHost } from './fakeHost';

let host: ReturnType<typeof installFakeHost>;
const initial = useMidiLearnStore.getState();
beforeEach(() => {
  host = installFakeHost();
  useMidiLearnStore.setState(initial, true);
});
afterEach(() => host.remove());

const requests = () => host.texts(MsgTag.MidiLearnRequest).map((t) => JSON.parse(t));

describe('learn requests', () => {
  it('sends each action and applies its local effect', () => {
    const s = () => useMidiLearnStore.getState();
    s().open();
    expect(s().active).toBe(true);
    s().selectTarget(29);
    expect(s().selectedParamIdx).toBe(29);
    s().selectTarget(29); // the same target again deselects it
    expect(s().selectedParamIdx).toBeNull();
    s().selectTarget(10001);
    s().assignTarget(10001, 21.4);
    expect(s()).toMatchObject({ selectedParamIdx: null, assignments: { 10001: 21 } });
    s().assignTarget(29, 200);
    s().clearTarget(29);
    s().clearAll();
    s().save();
    s().load();
    s().setAsDefault();
    s().close();
    expect(s()).toMatchObject({ active: false, selectedParamIdx: null });
    expect(requests()).toEqual([
      { op: 'setActive', active: true },
      { op: 'selectTarget', paramIdx: 29 },
      { op: 'selectTarget', paramIdx: null },
      { op: 'selectTarget', paramIdx: 10001 },
      { op: 'assign', paramIdx: 10001, cc: 21 },
      { op: 'assign', paramIdx: 29, cc: 127 },
      { op: 'clearTarget', paramIdx: 29 },
      { op: 'clearAll' },
      { op: 'save' },
      { op: 'load' },
      { op: 'setDefault' },
      { op: 'setActive', active: false },
    ]);
    expect([130, -4, 73.6].map(assignableCc)).toEqual([119, 0, 74]);
  });

  it('selects ports and asks for fresh lists', () => {
    useMidiPortStore.getState().selectIn('MKS-80 In');
    useMidiPortStore.getState().selectOut('');
    useMidiPortStore.getState().refresh();
    expect(host.texts(MsgTag.MidiPortSelect).map((t) => JSON.parse(t))).toEqual([
      { direction: 'in', name: 'MKS-80 In' },
      { direction: 'out', name: '' },
    ]);
    expect(host.sent.filter((m) => m.msgTag === MsgTag.MidiPortRefresh)).toHaveLength(1);
    expect(useMidiPortStore.getState()).toMatchObject({ selectedIn: 'MKS-80 In', selectedOut: '' });
  });
});

describe('received learn state and results', () => {
  const apply = (doc: object) => useMidiLearnStore.getState().applyState(doc as Record<string, unknown>);
  it.each([
    [
      'a text value ignores the whole state',
      { active: true, selectedParamIdx: null, assignments: { 29: 74, 30: '21' } },
      false,
    ],
    ['active must be a boolean', { active: 1, selectedParamIdx: null, assignments: {} }, false],
    ['the selection is null or a number', { active: true, selectedParamIdx: '29', assignments: {} }, false],
    ['assignments must be an object', { active: true, selectedParamIdx: null, assignments: [74] }, false],
    ['a good state', { active: true, selectedParamIdx: 10001, assignments: { 29: 74, 10000: 20, 10001: 21 } }, true],
  ])('%s', (_, doc, accepted) => {
    expect(apply(doc)).toBe(accepted);
    expect(useMidiLearnStore.getState().active).toBe(accepted);
  });

  it('keeps only integer targets with controllers 0..127', () => {
    apply({ active: true, selectedParamIdx: null, assignments: { 29: 74, 30: 128, 31: 1.5, x: 3, 500: 7, 10001: 21 } });
    expect(useMidiLearnStore.getState().assignments).toEqual({ 29: 74, 10001: 21 });
  });

  it.each([
    [{ op: 'save', status: 'ok', filePath: '/x/map.cvm' }, true],
    [{ op: 'setDefault', status: 'cancel' }, true],
    [{ op: 'export', status: 'ok' }, false],
    [{ op: 'load', status: 'cancelled' }, false],
    [{ op: 'load', status: 'error', message: 3 }, false],
  ])('takes the result %j: %s', (doc, accepted) => {
    expect(useMidiLearnStore.getState().applyResult(doc)).toBe(accepted);
  });
});

describe('learn targets', () => {
  const values = { 117: 4 / 15, 118: 1 }; // slot 1: a Delay in Free mode
  it.each([
    ['param:upper:vcf.cutoff', 29],
    ['param:lower:vcf.cutoff', 78],
    ['param:master-volume', 0],
    ['action:patch-next', 10001],
    ['effect:slot0:type', 117],
    ['effect:slot0:bypass', 163],
    ['effect:slot0:p2', 119], // the second knob the slot shows
    ['effect:slot0:p1', null], // not shown in Free mode
    ['effect:slot0:p7', 124],
    ['nothing:here', null],
  ])('%s learns as %s', (id, target) => {
    expect(learnTargetOf(id, values)).toBe(target);
  });
});
