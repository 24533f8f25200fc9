#!/usr/bin/env python3
"""metric_deltas.py BEFORE AFTER: two scrapes of /metrics, read with prometheus_client's parser.

Prints the family names and types of AFTER ("type NAME TYPE"), then every counter and histogram
count sample whose value changed ("NAME{label="v",...} DELTA"), each part sorted. Histogram sums
and finite buckets depend on timing and are left out; a gauge is printed as ">= 1" or its value. Exits
with status 1 when a histogram's buckets are not cumulative or its +Inf bucket is not its count.
"""
import sys

from prometheus_client.parser import text_string_to_metric_families


def read(path):
    with open(path, encoding="utf-8") as scrape:
        families = list(text_string_to_metric_families(scrape.read()))
    values, types, gauges = {}, {}, []
    for family in families:
        types[family.name] = family.type
        series = {}
        for sample in family.samples:
            labels = dict(sample.labels)
            key = sample.name + "{" + ",".join(
                f'{k}="{v}"' for k, v in sorted(labels.items())) + "}"
            if family.type == "gauge":
                gauges.append(f"{key} {'>= 1' if sample.value >= 1 else sample.value}")
                continue
            if family.type == "histogram":
                le = labels.pop("le", None)
                group = series.setdefault(tuple(sorted(labels.items())), {"buckets": []})
                if sample.name.endswith("_bucket"):
                    group["buckets"].append((float(le), sample.value))
                    if le != "+Inf":
                        continue
                elif sample.name.endswith("_count"):
                    group["count"] = sample.value
                else:
                    continue  # _sum
            values[key] = sample.value
        for labels, group in series.items():
            counts = [count for _, count in sorted(group["buckets"])]
            if counts != sorted(counts) or not counts or counts[-1] != group.get("count"):
                sys.exit(f"histogram {family.name} {labels}: buckets {counts}, count "
                         f"{group.get('count')}")
    return values, types, gauges


def main():
    before, _, _ = read(sys.argv[1])
    after, types, gauges = read(sys.argv[2])
    for name in sorted(types):
        print(f"type {name} {types[name]}")
    for line in sorted(gauges):
        print(f"gauge {line}")
    for key in sorted(after):
        delta = after[key] - before.get(key, 0)
        if delta:
            print(f"{key} {delta:g}")


if __name__ == "__main__":
    main()
