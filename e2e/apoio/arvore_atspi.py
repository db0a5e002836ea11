#!/usr/bin/python3
# Prints, as one JSON list, the accessibility tree that screen readers read through AT-SPI, for the applications
# whose name contains the first argument: each node's role, name, a few object attributes, its text when short, and
# whether it is selected or focused. Walks at most 6000 nodes.
import json
import sys

import pyatspi

ATRIBUTOS = ("live", "container-live", "xml-roles", "id", "tag", "container-atomic", "busy")


def atributos(no):
    try:
        pares = dict(a.split(":", 1) for a in no.getAttributes() if ":" in a)
    except Exception:
        return {}
    return {k: v for k, v in pares.items() if k in ATRIBUTOS}


def texto(no):
    try:
        t = no.queryText()
        return t.getText(0, min(t.characterCount, 400))
    except Exception:
        return None


def main():
    alvo = sys.argv[1] if len(sys.argv) > 1 else ""
    nos = []
    area = pyatspi.Registry.getDesktop(0)
    pilha = [(app, 0) for app in area if app is not None and alvo in (app.name or "")]
    while pilha and len(nos) < 6000:
        no, nivel = pilha.pop()
        try:
            estados = no.getState()
            nos.append(
                {
                    "papel": no.getRoleName(),
                    "nome": no.name or "",
                    "nivel": nivel,
                    "atributos": atributos(no),
                    "texto": texto(no),
                    "selecionado": estados.contains(pyatspi.STATE_SELECTED),
                    "focado": estados.contains(pyatspi.STATE_FOCUSED),
                }
            )
            filhos = [no.getChildAtIndex(i) for i in range(no.childCount)]
        except Exception:
            continue
        pilha.extend((f, nivel + 1) for f in reversed(filhos) if f is not None)
    json.dump(nos, sys.stdout, ensure_ascii=False)


main()
