// One effect slot's tile: the drag handle with the type name (a click selects the slot), the type
// menu button and the bypass switch; a bypassed tile is dimmed.

import { memo, useState } from 'react';
import { useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import MenuItem from '@mui/material/MenuItem';
import { PageMenu } from '../components/Overlays';
import { Icon } from '../components/icons';
import { useRegisteredRef } from '../controls/elementRegistry';
import { commitValue } from '../controls/paramEdit';
import { effectBypassModuleId, effectTypeModuleId } from '../params/moduleId';
import { kFxMenuOrder, layoutOf } from '../params/fxKnobLayout';
import { effectTypeFromValue, slotBypassIndex, slotTypeIndex } from '../params/ParamId';
import { useParamStore } from '../stores/paramStore';
import { chooseType, selectSlot } from './chainActions';
import { useFxChainStore } from './fxChainStore';
import { PageButton } from '../components/PageButton';
import { kFirstSlotFlowId } from '../editor/flowGraph';

/** The type menu's rows are this tall; the menu is moved up to fit the window. */
const kMenuRowPx = 22;
const kMenuPaddingPx = 8;

export function typeMenuTop(tileTop: number, windowHeight: number): number {
  const height = kFxMenuOrder.length * kMenuRowPx + kMenuPaddingPx;
  return Math.max(0, Math.min(tileTop, windowHeight - height));
}

export const SlotTile = memo(function SlotTile({ slot }: { slot: number }) {
  const type = useParamStore((s) => effectTypeFromValue(s.values[slotTypeIndex(slot)] ?? 0));
  const bypass = useParamStore((s) => Math.round(s.values[slotBypassIndex(slot)] ?? 0) === 1);
  const selected = useFxChainStore((s) => s.selected === slot);
  const transitions = useFxChainStore((s) => s.transitions);
  const [menuAt, setMenuAt] = useState<{ top: number; left: number } | null>(null);
  const typeRef = useRegisteredRef(effectTypeModuleId(slot));
  const bypassRef = useRegisteredRef(effectBypassModuleId(slot));
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: `slot-${slot}` });

  return (
    <div
      ref={setNodeRef}
      data-testid="fx-slot"
      data-slot={slot}
      data-flow-id={slot === 0 ? kFirstSlotFlowId : undefined}
      aria-selected={selected}
      className={`fx-slot${selected ? ' selected' : ''}${bypass ? ' bypassed' : ''}`}
      style={{
        transform: CSS.Translate.toString(transform),
        transition: transitions ? transition : undefined,
        zIndex: isDragging ? 2 : undefined,
      }}
    >
      <div
        className="fx-slot-handle"
        data-testid="fx-slot-handle"
        {...attributes}
        {...listeners}
        tabIndex={-1}
        onClick={() => selectSlot(slot)}
      >
        <Icon name="drag" size={12} />
        <span className="fx-slot-number">{slot + 1}</span>
        <span className="fx-slot-title">{layoutOf(type).title}</span>
      </div>
      <PageButton
        ref={typeRef}
        className="icon-button"
        data-control-id={effectTypeModuleId(slot)}
        aria-haspopup="menu"
        onClick={(e) => {
          const r = e.currentTarget.closest('[data-testid="fx-slot"]')!.getBoundingClientRect();
          setMenuAt({ top: typeMenuTop(r.top, window.innerHeight), left: r.right });
        }}
      >
        <Icon name="chevron" size={12} />
      </PageButton>
      <PageButton
        ref={bypassRef}
        className={bypass ? 'fx-bypass' : 'fx-bypass on'}
        data-control-id={effectBypassModuleId(slot)}
        aria-pressed={!bypass}
        aria-label="bypass"
        onClick={() => {
          commitValue(slotBypassIndex(slot), bypass ? 0 : 1);
          selectSlot(slot);
        }}
      />
      {menuAt && (
        <PageMenu
          open
          onClose={() => setMenuAt(null)}
          anchorReference="anchorPosition"
          anchorPosition={menuAt}
          slotProps={{ list: { dense: true, sx: { py: `${kMenuPaddingPx / 2}px` } } }}
        >
          {kFxMenuOrder.map((t) => (
            <MenuItem
              key={t}
              selected={t === type}
              sx={{ minHeight: kMenuRowPx, height: kMenuRowPx, py: 0, fontSize: 12 }}
              onClick={() => {
                setMenuAt(null);
                chooseType(slot, t);
              }}
            >
              {layoutOf(t).title}
            </MenuItem>
          ))}
        </PageMenu>
      )}
    </div>
  );
});
