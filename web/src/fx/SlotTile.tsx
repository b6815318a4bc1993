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
import { useT } from '../i18n/translate';
import { kFirstSlotFlowId } from '../editor/flowGraph';

/** The type menu's rows are this tall; the menu is moved up to fit the window. */
const kMenuRowPx = 22;
const kMenuPaddingPx = 8;

/** Room the menu keeps to the window's edges (the popover's margin). */
const kMenuMarginPx = 16;

export interface TypeMenuLayout {
  top: number;
  /** Rows per column: every type in one column when it fits, else in columns side by side. */
  rows: number;
}

/** The type menu at the tile, moved up to fit; in a window too short for one column, in several. */
export function typeMenuLayout(tileTop: number, windowHeight: number): TypeMenuLayout {
  const count = kFxMenuOrder.length;
  const room = Math.max(1, Math.floor((windowHeight - 2 * kMenuMarginPx - kMenuPaddingPx) / kMenuRowPx));
  const rows = count <= room ? count : Math.ceil(count / Math.ceil(count / room));
  const height = rows * kMenuRowPx + kMenuPaddingPx;
  return { top: Math.max(0, Math.min(tileTop, windowHeight - height)), rows };
}

export const SlotTile = memo(function SlotTile({ slot }: { slot: number }) {
  const type = useParamStore((s) => effectTypeFromValue(s.values[slotTypeIndex(slot)] ?? 0));
  const bypass = useParamStore((s) => Math.round(s.values[slotBypassIndex(slot)] ?? 0) === 1);
  const selected = useFxChainStore((s) => s.selected === slot);
  const transitions = useFxChainStore((s) => s.transitions);
  const t = useT();
  const [menuAt, setMenuAt] = useState<{ top: number; left: number; rows: number } | null>(null);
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
        aria-label={t('fxTypeButton', { n: slot + 1 })}
        onClick={(e) => {
          const r = e.currentTarget.closest('[data-testid="fx-slot"]')!.getBoundingClientRect();
          const { top, rows } = typeMenuLayout(r.top, window.innerHeight);
          setMenuAt({ top, left: r.right, rows });
        }}
      >
        <Icon name="chevron" size={12} />
      </PageButton>
      <PageButton
        ref={bypassRef}
        className={bypass ? 'fx-bypass' : 'fx-bypass on'}
        data-control-id={effectBypassModuleId(slot)}
        aria-pressed={bypass}
        aria-label={t('fxBypassButton', { n: slot + 1 })}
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
          anchorPosition={{ top: menuAt.top, left: menuAt.left }}
          slotProps={{
            // The menu's own ceiling leaves 96 px free; this one only the margins the layout counts.
            paper: { sx: { maxHeight: `calc(100% - ${2 * kMenuMarginPx}px)` } },
            list: {
              dense: true,
              sx: {
                py: `${kMenuPaddingPx / 2}px`,
                ...(menuAt.rows < kFxMenuOrder.length && {
                  display: 'grid',
                  gridTemplateRows: `repeat(${menuAt.rows}, ${kMenuRowPx}px)`,
                  gridAutoFlow: 'column',
                }),
              },
            },
          }}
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
